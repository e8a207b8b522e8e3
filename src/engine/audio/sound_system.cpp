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
    const SoundSpec* spec = scene.data(i).components.get<SoundSpec>();
    if (!spec) continue;
    auto& slot = scene.addBehaviour(i, triggerInfo());
    auto* t = static_cast<SoundTrigger*>(slot.behaviour.get());
    t->onEnable_ = spec->onEnable;
    t->onCollision_ = spec->onCollision;
    t->volume_ = spec->volume;
    t->layers_ = spec->layers;
    t->tags_ = spec->tags;
  }
}

bool readEngineTone(const ObjectData& car, EngineTone* tone) {
  const EngineSoundSpec* spec = car.components.get<EngineSoundSpec>();
  if (!spec) return true;
  if (!spec->enabled) return false;
  *tone = *spec;
  return true;
}

}  // namespace pk::engine
