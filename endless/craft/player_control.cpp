/*
 * Steers the craft and decides what happens to things in its way. Each Update reads the input,
 * eases steer and tilt towards their targets, writes the roll to the transform and ends in Probe,
 * which collects a power-up or calls Crash. Awake keeps the configured speed for Reset to restore
 * at the start of a run, and a crash switches the object off until the game manager activates it
 * again.
 */
#include "endless/craft/player_control.h"

#include <algorithm>

#include "endless/level/links.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/input/input_system.h"
#include "engine/input/virtual_input.h"
#include "engine/physics/physics_world.h"

namespace endless {

void PlayerControl::Reflect(engine::TypeBuilder<PlayerControl>& t) {
  t.Field("speed", &PlayerControl::speed);
  t.Field("steerSpeed", &PlayerControl::steerSpeed);
  t.Field("tiltAngle", &PlayerControl::tiltAngle);
  t.Field("tiltSpeed", &PlayerControl::tiltSpeed);
  t.Field("collisionRadius", &PlayerControl::collisionRadius);
  t.Field("collisionParticles", &PlayerControl::collisionParticles);
  t.Field("defaultShipTemplate", &PlayerControl::defaultShipTemplate);
  t.Field("inputMode", &PlayerControl::inputMode);
  t.Field("accelerometerSensitivity", &PlayerControl::accelerometerSensitivity);
  t.Field("isInvincible", &PlayerControl::isInvincible);
  t.Field("steer", &PlayerControl::steer);
  t.Field("tilt", &PlayerControl::tilt);
  t.Field("speedMultiplier", &PlayerControl::speedMultiplier);
  t.Field("crashed", &PlayerControl::crashed);
  t.Property("startingSpeed", &PlayerControl::startingSpeed);
  t.Property("shipModel", &PlayerControl::ShipModel);
  t.Property("powerupLayer", &PlayerControl::powerupLayer);
  t.Property("Steer", &PlayerControl::Steer);
  t.Property("Speed", &PlayerControl::Speed);
  t.Property("SpeedMultiplier", &PlayerControl::SpeedMultiplier);
  t.Operation("Reset", &PlayerControl::Reset);
  t.Operation("SetSpeedMultiplier", &PlayerControl::SetSpeedMultiplier);
}

void PlayerControl::Awake() {
  // Once, when the craft is first created (it is active when the scene loads).
  if (set_up_) return;
  set_up_ = true;
  powerupLayer = engine::layers::FromName("Powerup");
  // Has to come before Reset, which copies startingSpeed back into speed; otherwise the craft
  // would start at speed 0.
  startingSpeed = speed;
  SetShipModel(defaultShipTemplate);
  Reset();
}

void PlayerControl::Reset() {
  steer = 0;
  tilt = 0;
  speedMultiplier = 1;
  crashed = false;
  speed = startingSpeed;
}

void PlayerControl::SetShipModel(const Template& templ) {
  // The old model goes first, so an empty template or a failed instantiation leaves shipModel
  // null.
  engine().Destroy(shipModel.get());
  shipModel.reset();
  if (!templ) return;
  engine::GameObject* model =
      engine::scene_format::Instantiate(engine(), *templ.get(), game_object());
  if (!model) return;
  model->transform().set_local_position(engine::Vec3(0));
  model->transform().set_local_rotation(engine::Quat(1, 0, 0, 0));
  shipModel = model;
}

float PlayerControl::GetSteerInput() const {
  const engine::Screen& screen = engine().screen();
  if (!screen.mobile) return engine::input::VirtualInput::Of(engine()).GetAxis("Horizontal");
  const engine::input::InputSystem* input = engine::input::InputSystem::Of(engine());
  if (!input) return 0;
  if (inputMode == MobileInputMode::Accelerometer)
    return accelerometerSensitivity * input->acceleration().x;
  if (input->touch_count() == 0) return 0;
  // Only the first touch counts; on a screen 1000 wide, x = 499 steers left and x = 500 right.
  return input->GetTouch(0).position.x < 0.5f * static_cast<float>(screen.width) ? -1.0f : 1.0f;
}

void PlayerControl::Update() {
  const float dt = engine().time().delta_time();
  const float input = GetSteerInput();
  // Only half of a multiplier's change reaches the steering: at full input and steerSpeed 8 a
  // multiplier of 2 gives 12, not 16.
  const float target = input * steerSpeed * ((speedMultiplier + 1) / 2);
  // Share of the gap closed this frame, 0.2 for tiltSpeed 10 and 0.02 s; the cap at 1 keeps a long
  // frame from overshooting.
  const float k = std::clamp(tiltSpeed * dt, 0.0f, 1.0f);
  steer += (target - steer) * k;
  tilt += (-input * tiltAngle - tilt) * k;
  engine::Vec3 euler = transform()->euler_angles();
  euler.z = tilt;
  transform()->set_euler_angles(euler);
  Probe(crashed ? 0.0f : speed * speedMultiplier * 1.25f);
}

void PlayerControl::Probe(float reach) {
  engine::physics::PhysicsWorld* world = engine::physics::PhysicsWorld::Of(engine());
  if (!world) return;
  const float dt = engine().time().delta_time();
  const engine::Vec3 forward(0, 0, 1);
  // Starting one radius back puts the front of the sphere at the craft's position. At speed 80 and
  // 0.02 s the sweep is 100 * 0.02 + 1 = 3 units long.
  const engine::Vec3 origin = transform()->position() - forward * collisionRadius;
  engine::physics::RaycastHit hit;
  if (!world->SphereCast(origin, collisionRadius, forward, reach * dt + 2 * collisionRadius,
                         engine::physics::kAllLayers, hit) ||
      !hit.game_object)
    return;
  // An unset layer (-1) matches nothing, and any hit then counts as an obstacle.
  if (powerupLayer >= 0 && hit.game_object->layer() == powerupLayer) {
    links::CollectPowerup(*hit.game_object);
    return;
  }
  if (!isInvincible) Crash();
}

void PlayerControl::Crash() {
  if (collisionParticles) {
    if (engine::GameObject* boom =
            CreateFromTemplate(engine(), collisionParticles, transform()->position()))
      engine().Destroy(boom, 2.0f);
  }
  links::PlaySfx(engine(), "Explosion");
  crashed = true;
  steer = 0;
  game_object()->SetActive(false);
  links::OnGameOver(engine());
}

}  // namespace endless
