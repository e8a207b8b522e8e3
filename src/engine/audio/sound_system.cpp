#include "engine/audio/sound_system.h"

#include <algorithm>
#include <vector>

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

std::string text(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

void SoundSystem::sceneLoaded(Scene& scene) {
  for (uint32_t i = 0; i < scene.size(); ++i) {
    auto it = scene.data(i).extra.find("sound");
    if (it == scene.data(i).extra.end() || !it->second.is_object()) continue;
    const nlohmann::json& j = it->second;
    auto& slot = scene.addBehaviour(i, triggerInfo());
    auto* t = static_cast<SoundTrigger*>(slot.behaviour.get());
    t->onEnable_ = text(j, "onEnable");
    t->onCollision_ = text(j, "onCollision");
    if (j.contains("volume") && j["volume"].is_number()) t->volume_ = j["volume"].get<float>();
    if (j.contains("layers") && j["layers"].is_array())
      for (auto& l : j["layers"])
        if (l.is_number_integer()) t->layers_.push_back(l.get<int>());
    if (j.contains("tags") && j["tags"].is_array())
      for (auto& tg : j["tags"])
        if (tg.is_string()) t->tags_.push_back(tg.get<std::string>());
  }
}

bool readEngineTone(const ObjectData& car, EngineTone* tone) {
  auto it = car.extra.find("engineSound");
  if (it == car.extra.end() || !it->second.is_object()) return true;
  const nlohmann::json& j = it->second;
  if (j.contains("enabled") && j["enabled"].is_boolean() && !j["enabled"].get<bool>()) return false;
  auto num = [&](const char* k, float& v) {
    if (j.contains(k) && j[k].is_number()) v = j[k].get<float>();
  };
  num("idlePitch", tone->idlePitch);
  num("maxPitch", tone->maxPitch);
  num("topSpeed", tone->topSpeed);
  num("volume", tone->volume);
  return true;
}

}  // namespace pk::engine
