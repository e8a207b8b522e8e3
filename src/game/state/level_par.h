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
    {1, 19, 0.30f},
    {2, 18, 0.30f},
    {3, 17, 0.30f},
    {4, 20, 0.30f},
    {5, 25, 0.30f},
    {6, 22, 0.30f},
    {7, 19, 0.30f},
    {8, 20, 0.30f},
    {9, 19, 0.30f},
    {10, 19, 0.30f},
    {11, 40, 0.18f},
    {12, 18, 0.30f},
    {13, 30, 0.09f},
    {14, 21, 0.30f},
    {15, 22, 0.30f},
    {16, 26, 0.15f},
    {17, 45, 0.25f},
    {18, 27, 0.12f},
    {19, 49, 0.15f},
    {20, 22, 0.30f},
    {21, 22, 0.30f},
    {22, 19, 0.30f},
    {23, 20, 0.30f},
    {24, 22, 0.30f},
    {25, 36, 0.14f},
    {26, 25, 0.30f},
    {27, 21, 0.30f},
    {28, 17, 0.30f},
    {29, 42, 0.05f},
    {30, 18, 0.30f},
    {31, 26, 0.13f},
    {32, 39, 0.11f},
    {33, 21, 0.30f},
    {34, 40, 0.07f},
    {35, 62, 0.14f},
    {36, 17, 0.30f},
    {37, 35, 0.10f},
    {38, 19, 0.30f},
    {39, 36, 0.21f},
    {40, 29, 0.14f},
    {41, 20, 0.30f},
    {42, 37, 0.07f},
    {43, 24, 0.30f},
    {44, 25, 0.30f},
    {45, 28, 0.28f},
    {46, 32, 0.30f},
    {47, 35, 0.24f},
    {48, 33, 0.30f},
    {49, 34, 0.30f},
    {50, 34, 0.30f},
    {51, 37, 0.30f},
    {52, 63, 0.30f},
    {53, 65, 0.30f},
    {54, 71, 0.30f},
    {55, 36, 0.21f},
    {56, 37, 0.21f},
    {57, 39, 0.21f},
    {58, 64, 0.30f},
    {59, 67, 0.30f},
    {60, 71, 0.30f},
    {61, 71, 0.21f},
    {62, 83, 0.15f},
    {63, 82, 0.15f},
}};

constexpr const LevelPar* levelPar(int32_t level) {
  return level >= 1 && level <= int32_t(kLevelPar.size()) ? &kLevelPar[size_t(level - 1)] : nullptr;
}

}  // namespace pk
