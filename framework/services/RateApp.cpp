#include "framework/services/RateApp.h"

namespace WyxExtension {

namespace {
int g_rateRequests = 0;
}

void IOS_RateApp() { ++g_rateRequests; }
int INTERNAL_iOS_rateRequestCount() { return g_rateRequests; }

} // namespace WyxExtension
