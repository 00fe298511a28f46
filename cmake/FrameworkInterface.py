"""The exported interface of the framework's shared library, in one place: the version script
(FrameworkExports.py) is made from it and the export check (tests/framework/exports) holds the
built library against it.

The interface is what a host or a program using the framework calls:
- the plain-function entry points (global names) and the functions and process-wide values
  of the WyxExtension namespaces (the services' C entry points, the runtime's update, the
  HTTP road);
- the classes below, whole (members, type information, virtual tables): the view-controller
  bases, the services' replaceable classes, the runtime's file utilities with every type their
  signatures take, the runtime's hub and tick;
- the text utilities of the framework core (StringUtils) and of the runtime
  (netlib::StringUtils, the UTF conversions);
- the rendering back end, whole: a host view drives its device, command buffers, resources
  and caches.
Test-only switches are never part of it."""
import re

# Exported whole. A name ending in "<" covers every instance of a class template.
CLASSES = (
    "Wyx_iOS_Main_VC",
    "Wyx_iOS_Main_GLKVC",
    "WyxExtension::App",
    "WyxExtension::Notification::notificationController",
    "netlib::Ref",
    "netlib::Value",
    "netlib::Data",
    "netlib::FileUtils",
    "netlib::ResizableBuffer",
    "netlib::ResizableBufferAdapter<",
    "netlib::AsyncTaskPool",
    "netlib::NetworkMgr",
    "netlib::NetHttpClient",
    "netlib::network::HttpClient",
    "netlib::network::HttpRequest",
    "netlib::network::HttpResponse",
    "netlib::Scheduler",
)

# Namespaces exported whole, classes included.
SCOPES = ("WyxExtension::Backend", "netlib::StringUtils", "StringUtils")

# The runtime's text routines, which the framework core's text header offers under their
# plain names.
FUNCTIONS = ("netlib::ConvertUTF8toUTF16", "netlib::ConvertUTF8toUTF32", "netlib::ConvertUTF16toUTF8",
             "netlib::ConvertUTF16toUTF32", "netlib::ConvertUTF32toUTF8", "netlib::ConvertUTF32toUTF16",
             "netlib::isLegalUTF8", "netlib::isLegalUTF8Sequence", "netlib::isLegalUTF8String",
             "netlib::getNumBytesForUTF8", "netlib::getUTF8StringLength", "netlib::nl_wcslen",
             "netlib::nl_utf8_trim_ws", "netlib::isspace_unicode", "netlib::iscjk_unicode", "netlib::nl_utf8_strlen",
             "netlib::nl_utf8_find_last_not_char", "netlib::nl_utf16_vec_from_utf16_str", "netlib::nl_utf8_to_utf16",
             "netlib::nl_utf16_to_utf8")

TEST_ONLY = re.compile(r"^INTERNAL_\w*[Rr]eset|ForTests$")

# Entry points that the library must export, by qualified name (the demangled name without
# its parameters, or "typeinfo for X" / "vtable for X"). A name dropped from the library
# fails the export check; the consumer test calls a representative few of them from outside.
REQUIRED = (
    # Start-up, the view controllers and the frame synchronisation.
    "__wyx_c_ios_init", "__c_wyx_ios_sync_gl_thread", "__c_wyx_ios_set_render_buffer_id",
    "__wyx_c_ios_get_top_vc", "__wyx_c_ios_get_root_vc", "__wyx_c_ios_get_root_view",
    "__wyx_ios_c_use_wyx_view_controller",
    "typeinfo for Wyx_iOS_Main_VC", "vtable for Wyx_iOS_Main_VC",
    "typeinfo for Wyx_iOS_Main_GLKVC", "vtable for Wyx_iOS_Main_GLKVC",
    "UIHelper_IsTablet", "UIHelper_IsCountdown", "UIHelper_removeCountdownOverlay",
    # The framework's per-frame update and the pause model.
    "WyxExtension::WyxUpdate", "WyxExtension::registerUpdate",
    "WyxExtension::App::activeGame", "WyxExtension::App::askUserNotificationPermission",
    "WyxExtension::App::showRateAppBySystem", "WyxExtension::App::setCallBackKavoState",
    # Texts and the text utilities.
    "GetString8", "GetString", "Wyx_GetString", "GetString16", "GetStringUTF8", "cSetLang",
    "getCurrentLang", "addSupportLanguageInGame", "haveSupportLanguageInGame", "strlen16",
    "convertFrom8to16", "convertFrom16to8", "netlib::ConvertUTF8toUTF16", "netlib::ConvertUTF16toUTF8",
    "netlib::getUTF8StringLength", "netlib::nl_utf8_to_utf16", "netlib::nl_utf16_to_utf8", "xxtea_encrypt",
    "xxtea_decrypt", "netlib::StringUtils::format", "StringUtils::format", "StringUtils::replace",
    "WyxExtension::String::setCallBackString", "WyxExtension::setLanguage", "WyxExtension::updateLang",
    # Persistence and the platform utilities.
    "WyxExtension::setWyxSaveFile", "WyxExtension::saveShowShutdown", "WyxExtension::shouldShowShutdown",
    "WyxExtension::setUserDataString", "WyxExtension::getUserDataString", "WyxExtension::setUserDataInt",
    "WyxExtension::getUserDataInt", "WyxExtension::getRegionCode", "WyxExtension::getRandom",
    "WyxExtension::splitString", "WyxExtension::showURL", "WyxExtension::isEnoughtAge",
    # Player services: web links and the HTTP road, notifications, rating and update, hooks,
    # banners, interstitials, rewarded video, tracking, consent, grid, video feed, rooms.
    "WyxExtension::getKavoWebsite", "WyxExtension::setKavoWebsite", "WyxExtension::loadURLWithCallBack",
    "WyxExtension::loadKavoPagesForGame",
    "WyxExtension::Notification::IOS_registerNotification",
    "WyxExtension::Notification::IOS_unregisterNotification",
    "WyxExtension::Notification::setNotificationParam",
    "WyxExtension::IOS_RateApp",
    "WyxExtension::Ads::showBanner", "WyxExtension::Ads::pauseBanner",
    "WyxExtension::Ads::__set_ios_callfunc_pauseBanner", "WyxExtension::Ads::__wyx_ios_pos_grid",
    "WyxExtension::Ads::showInterstitial", "WyxExtension::Ads::showRewardedVideo",
    "__c_is_enough_age", "__c_ios_zd_vc_state", "__wyx_ios_c_record_error",
    "logTrackingEvent", "logTrackingEventWithJSONformat",
    "__IOS_showBanner", "__IOS_hideBanner",
    # The runtime: file utilities (and the buffer their signatures take), the hub and its tick.
    "netlib::FileUtils::getInstance", "netlib::FileUtils::getDataFromFile", "netlib::FileUtils::writeDataToFile",
    "netlib::FileUtils::getStringFromFile", "netlib::FileUtils::writeStringToFile",
    "netlib::FileUtils::isFileExist", "netlib::FileUtils::createDirectory", "netlib::FileUtils::removeFile",
    "netlib::FileUtils::getFileSize", "netlib::FileUtils::listFiles", "netlib::FileUtils::fullPathForFilename",
    "netlib::Data::Data", "netlib::Data::~Data", "netlib::Data::operator=", "netlib::Data::copy",
    "netlib::Data::isNull", "netlib::Data::Null",
    "netlib::Ref::retain", "netlib::Ref::release", "netlib::Ref::autorelease",
    "netlib::NetworkMgr::getInstance", "netlib::NetworkMgr::mainLoop", "netlib::NetHttpClient::RequestUrl",
    "netlib::Scheduler::performFunctionInMainThread", "netlib::AsyncTaskPool::getInstance",
    # The rendering back end, as a host view drives it.
    "WyxExtension::Backend::Device::getInstance", "WyxExtension::Backend::DeviceMTL::setCAMetalLayer",
    "WyxExtension::Backend::DeviceMTL::newCommandBuffer", "WyxExtension::Backend::DeviceMTL::newBuffer",
    "WyxExtension::Backend::DeviceMTL::newTexture", "WyxExtension::Backend::DeviceMTL::newProgram",
    "WyxExtension::Backend::DeviceMTL::createDepthStencilState",
    "WyxExtension::Backend::DeviceMTL::newRenderPipeline",
    "WyxExtension::Backend::CommandBufferMTL::beginFrame", "WyxExtension::Backend::CommandBufferMTL::beginRenderPass",
    "WyxExtension::Backend::CommandBufferMTL::drawArrays", "WyxExtension::Backend::CommandBufferMTL::endRenderPass",
    "WyxExtension::Backend::CommandBufferMTL::endFrame", "WyxExtension::Backend::CommandBufferMTL::captureScreen",
    "WyxExtension::Backend::BufferMTL::updateData", "WyxExtension::Backend::TextureMTL::updateData",
    "WyxExtension::Backend::TextureMTL::getBytes",
    "WyxExtension::Backend::ProgramCache::getInstance", "WyxExtension::Backend::ProgramCache::destroyInstance",
    "WyxExtension::Backend::ShaderCache::getInstance", "WyxExtension::Backend::ShaderCache::destroyInstance",
    "WyxExtension::Backend::translateGLSLToMSL",
    "typeinfo for WyxExtension::Backend::DeviceMTL", "vtable for WyxExtension::Backend::CommandBufferMTL",
)


def split_scope(text):
    """"A::B<C::D>::f" -> ["A", "B<C::D>", "f"]."""
    parts, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif depth == 0 and text.startswith("::", i):
            parts.append(text[start:i])
            start = i + 2
            i += 1
        i += 1
    parts.append(text[start:])
    return parts


TYPE_PREFIXES = ("typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ", "non-virtual thunk to ",
                 "virtual thunk to ")


def strip_kind(demangled):
    """The entity a symbol belongs to: "vtable for X" -> "X"."""
    for prefix in TYPE_PREFIXES:
        if demangled.startswith(prefix):
            return demangled[len(prefix):]
    return demangled


def params_start(demangled):
    """The index of the parenthesis that opens the parameter list of a function's demangled
    name, or -1 (a value, or a name whose parentheses are all inside template arguments)."""
    depth = 0
    for i, c in enumerate(demangled):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            # "operator()" opens no parameter list.
            if demangled.endswith("operator", 0, i):
                continue
            return i
    return -1


def name_of(demangled):
    """The qualified name used in REQUIRED: without the parameters, "typeinfo for X" kept."""
    for prefix in ("typeinfo name for ", "typeinfo for ", "vtable for "):
        if demangled.startswith(prefix):
            return demangled
    paren = params_start(demangled)
    name = demangled if paren < 0 else demangled[:paren]
    return re.sub(r"\[abi:\w+\]", "", name)


def in_classes(entity):
    for cls in CLASSES:
        if cls.endswith("<"):
            if entity.startswith(cls):
                return True
        elif entity == cls or entity.startswith(cls + "::"):
            return True
    for scope in SCOPES:
        if entity.startswith(scope + "::"):
            return True
    return name_of(entity) in FUNCTIONS
