// A pad that appears with its stick already pushed, as a browser shows one (SDL takes a real
// pad's first reading as its rest and sends no motion for it): the push still moves the focus.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/os/pad_prime.h"
#include "engine/ui/stick_keys.h"

namespace pk::engine {
namespace {

TEST(PadPrime, AStickPushedWhenThePadConnectsCountsAsAPush) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_TRUE(stick);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);  // pushed right already
  SDL_GameController* pad = SDL_GameControllerOpen(index);
  ASSERT_TRUE(pad) << SDL_GetError();
  SDL_GameControllerUpdate();

  std::vector<InputEvent> events;
  primePad(pad, SDL_JoystickInstanceID(stick), events);
  ASSERT_EQ(events.size(), 4u);  // both stick axes and both triggers
  float x = 0, y = 0;
  for (const InputEvent& ev : events) {
    EXPECT_EQ(ev.kind, InputEvent::Kind::PadAxis);
    if (ev.code == int32_t(PadAxis::LeftX)) x = ev.value;
    if (ev.code == int32_t(PadAxis::LeftY)) y = ev.value;
  }
  StickKeys keys;
  EXPECT_EQ(keys.update(x, y), MenuKey::Right);

  SDL_GameControllerClose(pad);
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace pk::engine
