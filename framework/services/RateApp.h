#pragma once
// The store rating prompt.
namespace WyxExtension {

// Asks the system for a store review. The host has no store: the request is counted and
// no review window appears, so nothing is paused.
void IOS_RateApp();
int INTERNAL_iOS_rateRequestCount();

} // namespace WyxExtension
