"""The exported interface of the framework's shared library, in one place: the version script
(FrameworkExports.py) is made from it, the install (FrameworkInstall.cmake) copies its headers
and the export check (tests/framework/exports) holds the built library against it.

The interface is what the installed headers declare: the framework's headers, except the
implementation headers below, which no installed header includes. Every class an installed
header defines is exported whole (members, type information, virtual tables), and every
function and value it declares at namespace scope. What the framework and its tests share
beyond that (helpers of its own, test switches) is declared in those headers inside
"#ifdef WYX_FRAMEWORK_PRIVATE" blocks: the framework's archives and the tests that link them
define the macro, a program using the installed library does not, and the library exports
none of it. So a name a program can see links, and nothing else is exported."""
import os
import re

PRIVATE_MACRO = "WYX_FRAMEWORK_PRIVATE"

# Headers of the implementation: the network libraries opened at run time, the connection and
# downloader machinery behind the HTTP client and the downloader, the platform's file
# utilities behind netlib::FileUtils, and the services' wire formats and link table. No
# installed header may include one (FrameworkExports.py stops the build when one does).
PRIVATE_HEADERS = (
    "framework/netlib/NetLibraries.h",
    "framework/netlib/HttpAsynConnection.h",
    "framework/netlib/DownloaderApple.h",
    "framework/netlib/FileUtils_apple.h",
    "framework/services/MPRoomJson.h",
    "framework/core/ServicesLink.h",
    "framework/core/PlatformTies.h",
)


def private_includes(source_dir):
    """(installed header, private header it includes) pairs: each one a broken install."""
    found = []
    for rel in installed_headers(source_dir):
        with open(os.path.join(source_dir, rel), encoding="utf-8", errors="replace") as f:
            for m in re.finditer(r'^\s*#\s*include\s+"([^"]+)"', f.read(), re.M):
                if m.group(1) in PRIVATE_HEADERS:
                    found.append((rel, m.group(1)))
    return found


def installed_headers(source_dir):
    """The headers the install copies, as paths from the source root, sorted."""
    found = []
    for folder, _, files in os.walk(os.path.join(source_dir, "framework")):
        for name in files:
            if name.endswith(".h"):
                rel = os.path.relpath(os.path.join(folder, name), source_dir)
                if rel not in PRIVATE_HEADERS:
                    found.append(rel)
    return sorted(found)


_TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'|[A-Za-z_]\w*|::|\S", re.S)
_KEYWORDS_SKIPPED = {"typedef", "using", "template", "static_assert", "friend", "inline", "constexpr", "static",
                     "enum", "union", "namespace", "class", "struct", "operator"}


def _without_private_blocks(text):
    """(public text, private text): the lines inside "#ifdef WYX_FRAMEWORK_PRIVATE" blocks go
    to the second, every other line that is not a preprocessor line to the first."""
    public, private = [], []
    depth, private_depth = 0, None
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("#"):
            word = stripped[1:].strip().split()
            word = word[0] if word else ""
            if word in ("if", "ifdef", "ifndef"):
                depth += 1
                if private_depth is None and PRIVATE_MACRO in stripped and word != "ifndef":
                    private_depth = depth
            elif word == "endif":
                if private_depth == depth:
                    private_depth = None
                depth -= 1
            continue
        (private if private_depth is not None else public).append(line)
    return "\n".join(public), "\n".join(private)


def _declarations(text, classes, names, scope_prefix=()):
    """Adds the classes a header's text defines and the functions and values it declares at
    namespace scope, by qualified name."""
    tokens = [t for t in _TOKEN.findall(text) if not t.startswith(("//", "/*"))]
    # Each open brace: ("ns", name or None) for a namespace or linkage block, ("class", name),
    # or ("body", None) for anything else (a function or enum body, an initialiser).
    stack = []
    statement = []

    def scope():
        return list(scope_prefix) + [n for kind, n in stack if kind in ("ns", "class") and n]

    def at_namespace_scope():
        return all(kind == "ns" for kind, _ in stack)

    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == "{":
            head = statement
            statement = []
            if head[:1] == ["namespace"]:
                stack.append(("ns", "".join(head[1:]) or None))
            elif head[:1] == ["extern"] and len(head) == 2 and head[1].startswith('"'):
                stack.append(("ns", None))
            elif at_namespace_scope() or stack[-1][0] == "class":
                kind = next((k for k in ("class", "struct") if k in head), None)
                name = None
                if kind and "enum" not in head and "(" not in head:
                    at = head.index(kind) + 1
                    # Attributes and the class name; then "final", a base list or template
                    # arguments of a specialisation.
                    while at < len(head) and head[at] in ("alignas", "[", "]"):
                        at += 1
                    if at < len(head) and re.match(r"[A-Za-z_]\w*$", head[at]):
                        name = head[at]
                if name:
                    stack.append(("class", name))
                    if all(k in ("ns", "class") for k, _ in stack):
                        classes.add("::".join(scope()))
                else:
                    stack.append(("body", None))
            else:
                stack.append(("body", None))
        elif t == "}":
            if stack:
                stack.pop()
            statement = []
        elif t == ";":
            if at_namespace_scope():
                _statement(statement, scope(), names)
            statement = []
        else:
            statement.append(t)
        i += 1


def _statement(tokens, scope, names):
    if not tokens or tokens[0] in _KEYWORDS_SKIPPED or any(t in ("inline", "constexpr", "static") for t in tokens):
        return
    depth, first = 0, -1
    for at, t in enumerate(tokens):
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
        elif t == "(" and depth == 0:
            first = at
            break
    if first >= 0:
        # "void (*f)(int)" declares no function of the library; "f(...)" does.
        if first > 0 and re.match(r"[A-Za-z_]\w*$", tokens[first - 1]) and tokens[first - 1] != "__attribute__":
            names.add("::".join(scope + [tokens[first - 1]]))
        return
    if "extern" in tokens:
        end = len(tokens)
        for stop in ("=", "["):
            if stop in tokens:
                end = min(end, tokens.index(stop))
        idents = [t for t in tokens[:end] if re.match(r"[A-Za-z_]\w*$", t)]
        if idents:
            names.add("::".join(scope + [idents[-1]]))


_CACHE = {}


def compile_includes(compiler, root, headers, mode):
    """Runs the compiler in MODE ("-E", "-M", ...) on a unit that includes each of HEADERS
    (relative to ROOT) as a program does; returns its output and the unit's path (gone by
    then, but named in what the compiler printed)."""
    import subprocess
    import tempfile
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write("".join('#include "%s"\n' % h for h in headers))
        unit = f.name
    try:
        out = subprocess.run([compiler, mode, "-std=c++20", "-I" + root, unit], check=True, capture_output=True,
                             text=True).stdout
    finally:
        os.unlink(unit)
    return out, unit


def _public_text(source_dir, headers):
    """The installed headers' own text as a program that includes them sees it: through the
    preprocessor (so macro-made declarations count and private blocks are gone), only the
    lines that come from those headers, in order. Each header is balanced and includes others
    at file scope only, so the lines read as one text."""
    compiler = os.environ.get("ZV_CXX") or "c++"
    root = os.path.abspath(source_dir)
    wanted = {os.path.join(root, h) for h in headers}
    out, _ = compile_includes(compiler, root, headers, "-E")
    kept, current = [], None
    marker = re.compile(r'^# \d+ "([^"]*)"')
    for line in out.splitlines():
        m = marker.match(line)
        if m:
            current = os.path.normpath(m.group(1))
            continue
        if current in wanted:
            kept.append(line)
    return "\n".join(kept)


def declared(source_dir):
    """(classes, names, private_names) of the installed headers: the classes they define,
    the functions and values they declare at namespace scope, and the names they declare in
    private blocks (members of exported classes among them), all qualified but the last."""
    key = os.path.abspath(source_dir)
    if key not in _CACHE:
        classes, names, private_names = set(), set(), set()
        headers = installed_headers(source_dir)
        _declarations(_public_text(source_dir, headers), classes, names)
        for rel in headers:
            with open(os.path.join(source_dir, rel), encoding="utf-8", errors="replace") as f:
                _, private = _without_private_blocks(f.read())
            _private_names(private, private_names)
        _CACHE[key] = (frozenset(classes), frozenset(names), frozenset(private_names))
    return _CACHE[key]


_DECLARED_NAME = re.compile(r"([A-Za-z_]\w*)\s*\(")


def _private_names(private, out):
    """Every identifier that names a function in a private block: private blocks hold
    declarations only, and their names must not be exported wherever they sit (a static
    member of an exported class included)."""
    private = re.sub(r"//[^\n]*|/\*.*?\*/", " ", private, flags=re.S)
    for m in _DECLARED_NAME.finditer(private):
        if m.group(1) not in ("__attribute__", "format", "decltype", "sizeof", "alignof", "noexcept", "void", "int", "bool",
                              "char", "float", "double", "long", "short", "unsigned", "signed", "const", "auto"):
            out.add(m.group(1))
    for line in private.splitlines():
        m = re.match(r"\s*extern\b[^=;\[]*?([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:=[^;]*)?;", line)
        if m:
            out.add(m.group(1))


# Names that only a test may call: never exported, even when a header lost its private block.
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
    "ConvertUTF8toUTF16", "ConvertUTF8toUTF32", "ConvertUTF16toUTF8", "ConvertUTF16toUTF32", "ConvertUTF32toUTF8",
    "ConvertUTF32toUTF16", "isLegalUTF8", "isLegalUTF8Sequence", "isLegalUTF8String", "getNumBytesForUTF8",
    "getUTF8StringLength", "nl_wcslen", "nl_utf8_trim_ws", "isspace_unicode", "iscjk_unicode", "nl_utf8_strlen",
    "nl_utf8_find_last_not_char", "nl_utf16_vec_from_utf16_str", "nl_utf8_to_utf16", "nl_utf16_to_utf8",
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

# Entry points that hosts bind by plain symbol name (dlsym): exported under exactly that name,
# with C linkage, never only under a C++ mangled one.
C_LINKAGE = (
    "__wyx_c_ios_init", "__c_wyx_ios_sync_gl_thread", "__c_wyx_ios_set_render_buffer_id",
    "__c_ios_get_idfa", "__c_ios_get_version", "__c_ios_get_device_name", "__c_ios_get_os_version",
    "__c_ios_is_ipad", "__c_wyx_ios_is_network_connected", "__c_ios_get_str_id",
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


def covers(source_dir, entity):
    """Whether an entity (a demangled name without "vtable for " and the like) is part of the
    interface: a member of a class an installed header defines, or a function or value one
    declares, and not named in a private block."""
    classes, names, private = declared(source_dir)
    name = name_of(entity)
    parts = split_scope(name)
    if parts[-1] in private:
        return False
    for k in range(1, len(parts) + 1):
        if "::".join(parts[:k - 1] + [parts[k - 1].split("<")[0]]) in classes:
            return True
    return name in names
