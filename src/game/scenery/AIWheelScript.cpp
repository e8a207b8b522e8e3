#include "game/scenery/AIWheelScript.h"

namespace pk {

void AIWheelScript::update() {
  if (!myWheelCollider) return;  // nothing to follow
  SceneObject model = gameObject();
  float dt = clock().deltaTime();

  // Spin about the model's own x axis by the wheel's turn this frame.
  float angle = (myWheelCollider.rpm() / 60.0f * 360.0f) * dt;
  model.rotate(Vec3::right(), angle, Space::Self);

  // Steer: only the y angle changes, measured against the current roll.
  Temp = model.localEulerAngles();
  float steer = myWheelCollider.steerAngle();
  Temp.y = steer - model.localEulerAngles().z;
  model.setLocalEulerAngles(Temp);

  // Sit one radius above the ground, or hang at full suspension travel.
  Vec3 origin = myWheelCollider.position();
  Vec3 up = myWheelCollider.up();
  float radius = myWheelCollider.radius();
  float travel = myWheelCollider.suspensionDistance();
  RaycastHit hit;
  if (physics().raycast(origin, -up, radius + travel, &hit))
    model.setPosition(hit.point + up * radius);
  else
    model.setPosition(origin - up * travel);
}

}  // namespace pk
