// The caps the answer door cuts each repeated field of an answer to (answer_caps.txt names one
// for every repeated field). Each is the game's own limit where it has one, otherwise a figure
// well above what a real account holds, so that no real answer is cut: a cut only bounds the work
// a hostile or broken answer can cause before the loads see it.
#pragma once

#include <cstdint>

namespace answer_caps {

// The longest answer the transport takes: a longer one fails the transfer.
constexpr uint32_t kAnswerBytes = 32u << 20;

// One entry per cell of the 84 x 84 grid: a base's buildings, decorations, garbage and tiles, the
// units one drop places, the technology uses aimed at cells, a production queue.
constexpr uint32_t kGridCells = 84 * 84;
// Records a player owns or has been sent (modules, boxes, heroes, quests, achievements, rewards,
// matches, offers, messages, rating rows): real accounts hold a few hundred at most.
constexpr uint32_t kPlayerRecords = 4096;
// The rows of a war-games scoreboard the war games keep: one per player of a tournament group
// (max_players_num), tens to a few hundred in real groups. The war games still read the id of
// each row the door drops (answer_door::Dropped), so the player's place is found over every row.
constexpr uint32_t kTournamentPlayers = 1024;
// The parts of one record (a reward's items, a text's translations, a record's resources, a
// building's levels, a module's attributes): tens at most in real answers.
constexpr uint32_t kRecordParts = 256;
// The parts of every record of one answer together (the answer figure of the lists above held by
// records an answer sends many of): a base's 7,056 cells with a few parts each, or a few full
// bases' editor layouts.
constexpr uint32_t kAnswerRecordParts = 1u << 14;
// The same figure, halved, for the lists that hold most of a profile answer's bound: the door's
// copy of a cut answer (the transport's largest answer) counts in the bound, and this keeps the
// profile's parse within the budget. Still tens of times what a real answer holds.
constexpr uint32_t kCopiedRecordParts = kAnswerRecordParts / 2;
// A tutorial theme's parameters, sent back whole with every change of the theme: the scripts set
// a handful; a theme with more is refused whole rather than sent back cut.
constexpr uint32_t kTutorialThemeParams = 256;

} // namespace answer_caps
