/*
 * When a scene loads, objects whose data holds sound settings get a trigger behaviour with those
 * settings copied in; from then on the trigger answers being enabled or hit by handing a clip
 * name, the object's position and the volume to AudioOut. The engine tone reader stands apart and
 * only looks at the car's data.
 */
#include "engine/audio/sound_system.h"

#include <algorithm>
#include <vector>

#include "engine/audio/audio_components.h"
#include "engine/audio/clips.h"
#include "engine/core/audio.h"

namespace pk::engine {

namespace {

class SoundTrigger final : public Behaviour {
 public:
  void onEnable() override { playIf(onEnable_); }
  void onCollisionEnter(SceneObject other) override {
    if (onCollision_.empty() || !other.valid()) return;
    // With no layers and no tags listed, any valid object sets the clip off; otherwise one
    // matching layer or tag is enough.
    bool filtered = !layers_.empty() || !tags_.empty();
    bool match = std::find(layers_.begin(), layers_.end(), other.layer()) != layers_.end() ||
                 std::find(tags_.begin(), tags_.end(), other.tag()) != tags_.end();
    if (!filtered || match) playIf(onCollision_);
  }

  std::string onEnable_, onCollision_;
  std::vector<int> layers_;
  std::vector<std::string> tags_;
  float volume_ = 1;

 private:
  void playIf(const std::string& clip) {
    if (!clip.empty()) AudioOut::play(clip, gameObject().position(), volume_, false);
  }
};

const ClassInfo& triggerInfo() {
  static const ClassInfo info{"sound", [] { return std::make_unique<SoundTrigger>(); }, {}, {}};
  return info;
}

}  // namespace

void SoundSystem::sceneLoaded(Scene& scene) {
  for (uint32_t i = 0; i < scene.size(); ++i) {
    const SoundData* data = scene.data(i).components.get<SoundData>();
    if (!data) continue;
    auto& slot = scene.addBehaviour(i, triggerInfo());
    // The cast holds because triggerInfo's factory makes nothing but SoundTrigger.
    auto* t = static_cast<SoundTrigger*>(slot.behaviour.get());
    t->onEnable_ = data->onEnable;
    t->onCollision_ = data->onCollision;
    t->volume_ = data->volume;
    t->layers_ = data->layers;
    t->tags_ = data->tags;
  }
}

// Without the component, *tone is left as it came, so the caller passes one already holding the
// defaults.
bool readEngineTone(const ObjectData& car, EngineTone* tone) {
  const EngineSoundData* data = car.components.get<EngineSoundData>();
  if (!data) return true;
  if (!data->enabled) return false;
  *tone = *data;
  return true;
}

}  // namespace pk::engine
