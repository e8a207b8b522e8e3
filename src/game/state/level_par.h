#pragma once
// Each level's par time and near-miss gap: written by tools/level_par.py from the
// autopilot's proof runs of every level with every car. Run it again after changing a level.
#include <array>
#include <cstdint>

namespace pk {

struct LevelPar {
  int32_t level;
  float seconds;   // the third star: parked within this time
  float nearMiss;  // the second star: never nearer than this, metres
};

inline constexpr std::array<LevelPar, 63> kLevelPar = {{
    {1, 18, 0.30f},
    {2, 17, 0.30f},
    {3, 16, 0.30f},
    {4, 20, 0.30f},
    {5, 20, 0.30f},
    {6, 16, 0.30f},
    {7, 19, 0.30f},
    {8, 20, 0.30f},
    {9, 16, 0.30f},
    {10, 18, 0.30f},
    {11, 26, 0.21f},
    {12, 18, 0.30f},
    {13, 36, 0.14f},
    {14, 15, 0.30f},
    {15, 17, 0.30f},
    {16, 26, 0.17f},
    {17, 29, 0.30f},
    {18, 30, 0.08f},
    {19, 39, 0.19f},
    {20, 17, 0.30f},
    {21, 17, 0.30f},
    {22, 19, 0.30f},
    {23, 19, 0.30f},
    {24, 16, 0.30f},
    {25, 45, 0.11f},
    {26, 19, 0.30f},
    {27, 16, 0.30f},
    {28, 17, 0.30f},
    {29, 37, 0.15f},
    {30, 17, 0.30f},
    {31, 33, 0.12f},
    {32, 36, 0.15f},
    {33, 16, 0.30f},
    {34, 36, 0.14f},
    {35, 41, 0.14f},
    {36, 17, 0.30f},
    {37, 33, 0.14f},
    {38, 18, 0.30f},
    {39, 33, 0.15f},
    {40, 35, 0.15f},
    {41, 20, 0.30f},
    {42, 34, 0.14f},
    {43, 18, 0.30f},
    {44, 20, 0.30f},
    {45, 15, 0.30f},
    {46, 24, 0.30f},
    {47, 42, 0.14f},
    {48, 18, 0.30f},
    {49, 17, 0.30f},
    {50, 28, 0.30f},
    {51, 25, 0.30f},
    {52, 18, 0.30f},
    {53, 39, 0.15f},
    {54, 34, 0.15f},
    {55, 36, 0.14f},
    {56, 20, 0.30f},
    {57, 56, 0.24f},
    {58, 20, 0.30f},
    {59, 45, 0.11f},
    {60, 16, 0.30f},
    {61, 45, 0.14f},
    {62, 19, 0.30f},
    {63, 47, 0.18f},
}};

constexpr const LevelPar* levelPar(int32_t level) {
  return level >= 1 && level <= int32_t(kLevelPar.size()) ? &kLevelPar[size_t(level - 1)] : nullptr;
}

}  // namespace pk
