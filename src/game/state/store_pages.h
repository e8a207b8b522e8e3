#pragma once
// The app-store pages the game opens in the system browser. Host, developer account and
// application ids are settings of the published build; these are our listing's values.
namespace pk {

// The developer page of the game's maker, from the main menu's "more".
inline constexpr const char* menuMoreGamesPage =
    "https://play.google.com/store/apps/developer?id=Parking+Studio";
// This game's details page, where players rate it.
inline constexpr const char* ratePage =
    "https://play.google.com/store/apps/details?id=com.parkingstudio.parking";
// The details page of the app the main menu promotes.
inline constexpr const char* promotedAppPage =
    "https://play.google.com/store/apps/details?id=com.parkingstudio.citydrive";
// The developer page again, from the gameplay screens' "more".
inline constexpr const char* playMoreGamesPage =
    "https://play.google.com/store/apps/developer?id=Parking+Studio";

}  // namespace pk
