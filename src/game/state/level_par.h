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
    {1, 12, 0.30f},
    {2, 13, 0.30f},
    {3, 15, 0.30f},
    {4, 16, 0.16f},
    {5, 19, 0.26f},
    {6, 43, 0.16f},
    {7, 28, 0.19f},
    {8, 24, 0.17f},
    {9, 31, 0.16f},
    {10, 39, 0.07f},
    {11, 28, 0.08f},
    {12, 41, 0.11f},
    {13, 41, 0.05f},
    {14, 43, 0.06f},
    {15, 53, 0.06f},
    {16, 44, 0.07f},
    {17, 45, 0.10f},
    {18, 45, 0.12f},
    {19, 50, 0.08f},
    {20, 49, 0.08f},
    {21, 50, 0.06f},
    {22, 19, 0.30f},
    {23, 22, 0.30f},
    {24, 25, 0.30f},
    {25, 30, 0.11f},
    {26, 41, 0.14f},
    {27, 39, 0.13f},
    {28, 27, 0.30f},
    {29, 45, 0.07f},
    {30, 28, 0.30f},
    {31, 69, 0.09f},
    {32, 57, 0.09f},
    {33, 50, 0.05f},
    {34, 52, 0.10f},
    {35, 57, 0.10f},
    {36, 48, 0.10f},
    {37, 59, 0.05f},
    {38, 69, 0.12f},
    {39, 60, 0.05f},
    {40, 63, 0.09f},
    {41, 57, 0.13f},
    {42, 100, 0.12f},
    {43, 24, 0.30f},
    {44, 19, 0.30f},
    {45, 28, 0.28f},
    {46, 32, 0.30f},
    {47, 35, 0.24f},
    {48, 33, 0.30f},
    {49, 34, 0.30f},
    {50, 57, 0.05f},
    {51, 37, 0.30f},
    {52, 63, 0.30f},
    {53, 54, 0.05f},
    {54, 71, 0.30f},
    {55, 36, 0.21f},
    {56, 37, 0.21f},
    {57, 39, 0.21f},
    {58, 64, 0.30f},
    {59, 67, 0.30f},
    {60, 71, 0.30f},
    {61, 97, 0.06f},
    {62, 95, 0.20f},
    {63, 99, 0.23f},
}};

constexpr const LevelPar* levelPar(int32_t level) {
  return level >= 1 && level <= int32_t(kLevelPar.size()) ? &kLevelPar[size_t(level - 1)] : nullptr;
}

}  // namespace pk
