// UI script commands: click widgets through the event system and check what they show.
//
//   click TARGET                      a pointer press and release at the centre of TARGET's
//                                     rectangle, delivered through the UI event system at
//                                     once (its bindings have run when the command ends);
//                                     a click that does not reach an interactable TARGET
//                                     (inactive, invisible, covered, disabled) is a failed
//                                     check naming the reason
//   expect-text TARGET TEXT           TARGET's Text (or the first one below it) reads TEXT
//   expect-interactable TARGET BOOL   TARGET's Button, Slider or Toggle is (not) interactable,
//                                     its CanvasGroups included
//   expect-no-overlap TARGET          no two visible, interactable widgets (buttons, sliders,
//                                     toggles) at or below TARGET (a canvas) overlap on screen;
//                                     a widget inside another one does not count
//   screen-size WxH                   the screen's size from now on (headless runs: the window
//                                     of a windowed run keeps its own size)
// The expect commands work inside wait-until. TARGET is a target path (target_path.h).
// Main thread only.
#pragma once

namespace engine::ui {
class UiSystem;
}

namespace engine::automation {

class ScriptRunner;

// The UI system must outlive the runner.
void AddUiCommands(ScriptRunner& runner, ui::UiSystem& ui);

}  // namespace engine::automation
