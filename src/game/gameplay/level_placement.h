/*
 * Holds one constant row per level and a lookup that finds a row by mode and level number
 * together. The rows run in level order, Practice first, then Basement, then Road, with 21 rows
 * each. The gameplay registration walks the whole table to place the level files, while
 * findPlacement serves callers that want a single row. Nothing here changes at run time, so a
 * pointer to a row stays valid for the whole program.
 */
#pragma once
// Where each of the 63 levels starts: the player car's position and heading, and which
// skybox the level shows. Fixed when the game is built.
#include <array>
#include <cstdint>

#include "game/state/parking_mode.h"
#include "platform/math.h"

namespace pk {

// The table's rows fill these members by position, so the member order is part of the table's
// format. Moving a member or inserting one in the middle means rewriting the rows.
struct LevelPlacement {
  int32_t level;     // 1-63; the level object is the field named after it ("lv7")
  ParkingMode mode;
  Vec3 position;     // world position of the car; y is up
  float heading;     // Euler y of the car, degrees
  int32_t skybox;    // 1-5: skybox1..skybox5
};

// Level numbers run on across the modes and don't restart: Practice has 1-21, Basement 22-42 and
// Road 43-63. The skybox does restart with each mode and then cycles through 1-5, so it is (level
// - first level of the mode) % 5 + 1. Level 27 gives (27 - 22) % 5 + 1 = 1, and level 63 gives (63
// - 43) % 5 + 1 = 1. Rows may share a start, as 25 and 26 do. The array size is fixed at 63: an
// extra row fails to compile, but a missing one leaves a zeroed row at the end.
inline constexpr std::array<LevelPlacement, 63> kLevelPlacements = {{
    {1, ParkingMode::Practice, {222.42f, 77.66f, 104.22f}, 90.0f, 1},
    {2, ParkingMode::Practice, {214.36f, 77.66f, 113.59f}, 90.0f, 2},
    {3, ParkingMode::Practice, {234.093f, 77.82f, 79.47f}, 180.0f, 3},
    {4, ParkingMode::Practice, {210.39f, 77.72f, 98.73f}, 90.0f, 4},
    {5, ParkingMode::Practice, {282.95f, 82.02f, 152.45f}, -90.0f, 5},
    {6, ParkingMode::Practice, {213.11f, 90.85f, 106.49f}, 90.0f, 1},
    {7, ParkingMode::Practice, {206.15f, 77.65f, 146.17f}, 90.0f, 2},
    {8, ParkingMode::Practice, {233.9f, 77.74f, 79.72f}, 180.0f, 3},
    {9, ParkingMode::Practice, {242.53f, 81.89f, 130.54f}, 0.0f, 4},
    {10, ParkingMode::Practice, {243.13f, 81.89f, 149.51f}, -90.0f, 5},
    {11, ParkingMode::Practice, {-1715.15f, 258.96f, -780.0f}, 0.0f, 1},
    {12, ParkingMode::Practice, {-1707.82f, 243.7f, -921.97f}, -90.0f, 2},
    {13, ParkingMode::Practice, {-1722.01f, 326.86f, -829.86f}, 90.0f, 3},
    {14, ParkingMode::Practice, {-1585.46f, 251.49f, -926.8f}, 90.0f, 4},
    {15, ParkingMode::Practice, {-1612.67f, 238.25f, -970.53f}, 0.0f, 5},
    {16, ParkingMode::Practice, {-1747.2f, 243.45f, -911.21f}, 90.0f, 1},
    {17, ParkingMode::Practice, {-1701.42f, 231.54f, -725.1f}, 90.0f, 2},
    {18, ParkingMode::Practice, {-1657.89f, 258.63f, -913.02f}, 90.0f, 3},
    {19, ParkingMode::Practice, {-1609.74f, 238.4f, -939.18f}, -90.0f, 4},
    {20, ParkingMode::Practice, {-1726.39f, 311.15f, -807.21f}, 90.0f, 5},
    {21, ParkingMode::Practice, {-1612.84f, 238.2f, -970.27f}, 0.0f, 1},
    {22, ParkingMode::Basement, {55.51f, 547.67f, 4242.37f}, 180.0f, 1},
    {23, ParkingMode::Basement, {34.5f, 547.67f, 4247.16f}, 180.0f, 2},
    {24, ParkingMode::Basement, {20.93f, 547.96f, 4277.6f}, -90.0f, 3},
    {25, ParkingMode::Basement, {34.07f, 547.8f, 4265.01f}, 180.0f, 4},
    {26, ParkingMode::Basement, {34.07f, 547.8f, 4265.01f}, 180.0f, 5},
    {27, ParkingMode::Basement, {34.87f, 547.8f, 4256.15f}, 180.0f, 1},
    {28, ParkingMode::Basement, {35.64f, 547.8f, 4229.56f}, 0.0f, 2},
    {29, ParkingMode::Basement, {23.47f, 547.51f, 4242.63f}, 90.0f, 3},
    {30, ParkingMode::Basement, {-4.24f, 547.51f, 4251.92f}, 180.0f, 4},
    {31, ParkingMode::Basement, {56.39f, 547.77f, 4242.66f}, 180.0f, 5},
    {32, ParkingMode::Basement, {2.54f, 547.53f, 4210.75f}, 0.0f, 1},
    {33, ParkingMode::Basement, {2484.72f, 840.15f, 1821.38f}, 90.0f, 2},
    {34, ParkingMode::Basement, {2599.56f, 840.23f, 1769.01f}, 90.0f, 3},
    {35, ParkingMode::Basement, {2540.372f, 841.95f, 1800.09f}, 180.0f, 4},
    {36, ParkingMode::Basement, {2464.99f, 839.81f, 1719.5f}, 0.0f, 5},
    {37, ParkingMode::Basement, {2471.28f, 846.3f, 1793.58f}, -90.0f, 1},
    {38, ParkingMode::Basement, {2544.45f, 840.09f, 1725.89f}, 0.0f, 2},
    {39, ParkingMode::Basement, {2540.7f, 841.9f, 1799.78f}, 180.0f, 3},
    {40, ParkingMode::Basement, {55.66f, 547.76f, 4244.62f}, 180.0f, 4},
    {41, ParkingMode::Basement, {-3.75f, 547.76f, 4253.74f}, 180.0f, 5},
    {42, ParkingMode::Basement, {2484.53f, 840.21f, 1820.59f}, 90.0f, 1},
    {43, ParkingMode::Road, {18.06f, 533.84f, 4196.37f}, 0.0f, 1},
    {44, ParkingMode::Road, {59.38f, 533.84f, 4197.69f}, -90.0f, 2},
    {45, ParkingMode::Road, {-9.16f, 533.88f, 4238.08f}, 180.0f, 3},
    {46, ParkingMode::Road, {46.0f, 533.71f, 4197.77f}, 180.0f, 4},
    {47, ParkingMode::Road, {69.885f, 533.69f, 4201.84f}, 0.0f, 5},
    {48, ParkingMode::Road, {28.37f, 533.77f, 4197.72f}, 90.0f, 1},
    {49, ParkingMode::Road, {-61.93f, 533.97f, 4245.4f}, 180.0f, 2},
    {50, ParkingMode::Road, {-58.15f, 533.74f, 4195.97f}, 90.0f, 3},
    {51, ParkingMode::Road, {17.23f, 533.92f, 4255.42f}, 180.0f, 4},
    {52, ParkingMode::Road, {59.07f, 533.75f, 4246.51f}, 90.0f, 5},
    {53, ParkingMode::Road, {20.28f, 533.75f, 4252.33f}, 180.0f, 1},
    {54, ParkingMode::Road, {-142.97f, 531.18f, 2125.9f}, 90.0f, 2},
    {55, ParkingMode::Road, {-113.73f, 527.6f, 2026.43f}, -90.0f, 3},
    {56, ParkingMode::Road, {-86.96f, 531.06f, 2113.16f}, 180.0f, 4},
    {57, ParkingMode::Road, {-120.31f, 527.14f, 2090.26f}, 180.0f, 5},
    {58, ParkingMode::Road, {-72.04f, 531.05f, 2033.33f}, 180.0f, 1},
    {59, ParkingMode::Road, {-86.93f, 530.99f, 2114.51f}, 180.0f, 2},
    {60, ParkingMode::Road, {-71.73f, 531.27f, 2034.6f}, 180.0f, 3},
    {61, ParkingMode::Road, {-120.34f, 527.18f, 2089.84f}, 180.0f, 4},
    {62, ParkingMode::Road, {20.0f, 533.71f, 4250.74f}, 180.0f, 5},
    {63, ParkingMode::Road, {-62.5f, 533.81f, 4244.34f}, 180.0f, 1},
}};

// The row of `level` among the rows of `mode`, or null when that mode has no such level.
constexpr const LevelPlacement* findPlacement(ParkingMode mode, int32_t level) {
  // Both fields must match, so Practice with level 7 finds a row, while Practice with level 22
  // finds none because that row belongs to Basement. Each level number occurs once in the table,
  // so the first match is the only one.
  for (const LevelPlacement& row : kLevelPlacements)
    if (row.mode == mode && row.level == level) return &row;
  // Reached for a level outside 1-63 as well as for a level of another mode, so callers must test
  // the result before using it.
  return nullptr;
}

}  // namespace pk
