// The full-screen page of the game (the heads-up display and every other screen). It owns the
// script state: it creates the engine's Lua state when none exists and closes it when it is
// unloaded, so every switch between these pages starts the scripts afresh. Touches no interface
// element takes go to the map (in the base editor's building modes every touch does).
#pragma once

#include "sources/pages/base_page.h"

class GUIPage : public BasePage {
public:
    static constexpr const char* kName = "GUIPage";

    bool init(const PageParams& params) override;
    void shutdown() override;
    void onTouch(const app::InputEvent& event) override;
    void onBack() override;
};
