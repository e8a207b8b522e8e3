#include "game/scenery/PathScript.h"

namespace pk {

namespace {
// The route's active subtree, each object before its children, siblings in order.
void collect(SceneObject o, std::vector<SceneObject>& out) {
  if (!o.activeInHierarchy()) return;
  out.push_back(o);
  for (int i = 0; i < o.childCount(); ++i) collect(o.child(i), out);
}
}  // namespace

void PathScript::onDrawGizmos(EditorDraw& draw) {
  draw.setColor(rayColor);
  std::vector<SceneObject> nodes;
  collect(gameObject(), nodes);
  path.clear();
  for (size_t i = 1; i < nodes.size(); ++i) path.push_back(nodes[i]);
  for (size_t i = 1; i < path.size(); ++i) {
    draw.drawLine(path[i - 1].position(), path[i].position());
    draw.drawWireSphere(path[i].position(), 0.7f);
  }
}

}  // namespace pk
