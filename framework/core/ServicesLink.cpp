#include "framework/core/ServicesLink.h"

namespace WyxExtension {

namespace {
// Constant-initialised, so the services may install their links from a static initialiser
// that runs before this file's.
constinit ServicesLinks g_servicesLinks;
} // namespace

void INTERNAL_WYX_setServicesLinks(const ServicesLinks& links) { g_servicesLinks = links; }

const ServicesLinks& INTERNAL_WYX_servicesLinks() { return g_servicesLinks; }

} // namespace WyxExtension
