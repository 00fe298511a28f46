#pragma once
// The framework's small integer result codes.
namespace WyxExtension {

enum RESULT : int {
    RESULT_SUCCESS = 0,
    RESULT_NOT_POSSIBLE = 2, // not possible or refused
    RESULT_NOT_READY = 3,    // not initialised or not ready
    RESULT_ALREADY_INITED = 4,
    RESULT_NO_INTERNET = 5,
    RESULT_OBJECT_MISSING = 6, // object missing or refused by the controller
    RESULT_NOT_AVAILABLE = 8,  // no SDK hook, no ad object or no current banner
    RESULT_NO_AD_UNIT_ID = 12,
    RESULT_PAUSED = 13,
    RESULT_WRONG_VISIBILITY = 16,
};

} // namespace WyxExtension
