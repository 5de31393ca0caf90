// Every code point of the icon font (Material Symbols Rounded) the program
// draws. The build keeps only these glyphs of the bundled font, so a glyph
// drawn anywhere must be listed here and in `all`. Names follow the icon's
// name in the font, which each comment gives.
#pragma once

#include <array>

namespace Glyphs {

inline constexpr char32_t accountBalanceWallet = 0xE850; // account_balance_wallet
inline constexpr char32_t add = 0xE145;                  // add
inline constexpr char32_t adminPanelSettings = 0xEF3D;   // admin_panel_settings
inline constexpr char32_t arrowBackIosNew = 0xE2EA;      // arrow_back_ios_new
inline constexpr char32_t arrowDropDown = 0xE5C5;        // arrow_drop_down
inline constexpr char32_t badge = 0xEA67;                // badge
inline constexpr char32_t calendarToday = 0xE935;        // calendar_today
inline constexpr char32_t check = 0xE5CA;                // check
inline constexpr char32_t checkCircle = 0xF0BE;          // check_circle
inline constexpr char32_t checklist = 0xE6B1;            // checklist
inline constexpr char32_t chevronLeft = 0xE5CB;          // chevron_left
inline constexpr char32_t chevronRight = 0xE5CC;         // chevron_right
inline constexpr char32_t close = 0xE5CD;                // close
inline constexpr char32_t cloudDownload = 0xE2C0;        // cloud_download
inline constexpr char32_t cloudOff = 0xE2C1;             // cloud_off
inline constexpr char32_t currencyExchange = 0xEB70;     // currency_exchange
inline constexpr char32_t dateRange = 0xE916;            // date_range
inline constexpr char32_t deleteIcon = 0xE872;           // delete (the name is a C++ keyword)
inline constexpr char32_t dns = 0xE875;                  // dns
inline constexpr char32_t dragIndicator = 0xE945;        // drag_indicator
inline constexpr char32_t edit = 0xE3C9;                 // edit
inline constexpr char32_t editCalendar = 0xE742;         // edit_calendar
inline constexpr char32_t error = 0xE000;                // error
inline constexpr char32_t expandLess = 0xE5CE;           // expand_less
inline constexpr char32_t expandMore = 0xE5CF;           // expand_more
inline constexpr char32_t folderZip = 0xEB2C;            // folder_zip
inline constexpr char32_t group = 0xE7EF;                // group
inline constexpr char32_t help = 0xE887;                 // help
inline constexpr char32_t info = 0xE88E;                 // info
inline constexpr char32_t key = 0xE73C;                  // key
inline constexpr char32_t lightbulb = 0xE0F0;            // lightbulb
inline constexpr char32_t lock = 0xE897;                 // lock
inline constexpr char32_t lockOpen = 0xE898;             // lock_open
inline constexpr char32_t lockPerson = 0xF8F3;           // lock_person
inline constexpr char32_t login = 0xEA77;                // login
inline constexpr char32_t logout = 0xE9BA;               // logout
// The phone with its bottom bar: the plain "mobile" (0xE32C) shows as an
// empty box at badge size.
inline constexpr char32_t mobile3 = 0xE325;       // mobile_3
inline constexpr char32_t person = 0xE7FD;        // person
inline constexpr char32_t personAdd = 0xE7FE;     // person_add
inline constexpr char32_t priorityHigh = 0xE645;  // priority_high
inline constexpr char32_t remove = 0xE15B;        // remove
inline constexpr char32_t save = 0xE161;          // save
inline constexpr char32_t schedule = 0xEFD6;      // schedule
inline constexpr char32_t search = 0xE8B6;        // search
inline constexpr char32_t sell = 0xF05B;          // sell
inline constexpr char32_t settings = 0xE8B8;      // settings
inline constexpr char32_t verifiedUser = 0xE8E8;  // verified_user
inline constexpr char32_t visibility = 0xE8F4;    // visibility
inline constexpr char32_t visibilityOff = 0xE8F5; // visibility_off
inline constexpr char32_t warning = 0xE002;       // warning

// The settings page.
inline constexpr char32_t accountCircle = 0xE853;          // account_circle
inline constexpr char32_t arrowBack = 0xE5C4;              // arrow_back
inline constexpr char32_t arrowDownward = 0xE5DB;          // arrow_downward
inline constexpr char32_t arrowForward = 0xE5C8;           // arrow_forward
inline constexpr char32_t arrowUpward = 0xE5D8;            // arrow_upward
inline constexpr char32_t backup = 0xE864;                 // backup
inline constexpr char32_t darkMode = 0xE51C;               // dark_mode
inline constexpr char32_t dashboard = 0xE871;              // dashboard
inline constexpr char32_t database = 0xF20E;               // database
inline constexpr char32_t deleteForever = 0xE92B;          // delete_forever
inline constexpr char32_t factory = 0xEBBC;                // factory
inline constexpr char32_t lightMode = 0xE518;              // light_mode
inline constexpr char32_t manageAccounts = 0xF02E;         // manage_accounts
inline constexpr char32_t palette = 0xE40A;                // palette
inline constexpr char32_t precisionManufacturing = 0xF049; // precision_manufacturing
inline constexpr char32_t restartAlt = 0xF053;             // restart_alt
inline constexpr char32_t storefront = 0xEA12;             // storefront
inline constexpr char32_t tune = 0xE429;                   // tune
inline constexpr char32_t update = 0xE923;                 // update
inline constexpr char32_t upload = 0xF09B;                 // upload
inline constexpr char32_t viewList = 0xE8EF;               // view_list
inline constexpr char32_t print = 0xE8AD;                  // print
inline constexpr char32_t pictureAsPdf = 0xE415;           // picture_as_pdf
inline constexpr char32_t doneAll = 0xE877;                // done_all
inline constexpr char32_t folderOpen = 0xE2C8;             // folder_open
inline constexpr char32_t openInNew = 0xE89E;              // open_in_new
inline constexpr char32_t description = 0xE873;            // description
inline constexpr char32_t cropLandscape = 0xE3C3;          // crop_landscape
inline constexpr char32_t cropPortrait = 0xE3C5;           // crop_portrait
inline constexpr char32_t contrast = 0xEB37;               // contrast

// Every constant above, for the font subset and its test.
// clang-format off
inline constexpr std::array all = {
    accountBalanceWallet, add, adminPanelSettings, arrowBackIosNew, arrowDropDown, badge, calendarToday,
    check, checkCircle, checklist, chevronLeft, chevronRight, close, cloudDownload, cloudOff, currencyExchange, dateRange, deleteIcon, dns,
    dragIndicator, edit, editCalendar, error, expandLess, expandMore, folderZip, group, help, info, key,
    lightbulb, lock, lockOpen, lockPerson, login, logout, mobile3, person, personAdd, priorityHigh, remove,
    save, schedule, search, settings, verifiedUser, visibility, visibilityOff, warning,
    accountCircle, arrowBack, arrowDownward, arrowForward, arrowUpward, backup,
    darkMode, dashboard, database, deleteForever, factory, lightMode, manageAccounts, palette,
    precisionManufacturing, restartAlt, storefront, tune, update, upload, viewList,
    sell,
    print, pictureAsPdf, doneAll, folderOpen, openInNew, description, cropLandscape, cropPortrait, contrast,
};
// clang-format on

} // namespace Glyphs
