// Engine events of the game (ids from 128 up), defined once for every module that sends or
// receives them.
#pragma once

#include <cstdint>

constexpr uint8_t EVENT_GAME_SERVER_ERROR = 129;       // data: the failed GSProtocol::Response*
constexpr uint8_t EVENT_STAR_BASE_READY = 130;         // data: the new gameAPI::StarBase*
constexpr uint8_t EVENT_ATTACK_STATUS_CHANGED = 137;   // no data
constexpr uint8_t EVENT_GAME_START_LISTEN_INPUT = 142; // no data: the game starts to listen to input
constexpr uint8_t EVENT_VIDEO_PACK_LOADED = 145;       // a special offer's video pack is ready
constexpr uint8_t EVENT_VIDEO_PACK_FAILED = 146;       // a special offer's video pack failed to load
constexpr uint8_t EVENT_NEWS_READY = 144;              // no data: unseen news or a private message wait
constexpr uint8_t EVENT_GAME_IMAGE_LOADED = 147;       // data: the name of a picture written to disk
