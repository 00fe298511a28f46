// Links the installed framework as an outside program does and drives a representative entry
// point of each service, the runtime's file utilities through their asynchronous forms (the
// answers come in the runtime's tick), the framework's save file where no folder was chosen,
// and the rendering back end through a host's frame.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/backend/BufferMTL.h"
#include "framework/backend/CommandBufferMTL.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ProgramCache.h"
#include "framework/backend/ShaderCache.h"
#include "framework/backend/TextureMTL.h"
#include "framework/core/App.h"
#include "framework/core/SaveFile.h"
#include "framework/core/TextUtils.h"
#include "framework/core/Texts.h"
#include "framework/netlib/AutoreleasePool.h"
#include "framework/netlib/Configuration.h"
#include "framework/netlib/Console.h"
#include "framework/netlib/Data.h"
#include "framework/netlib/FileUtils.h"
#include "framework/netlib/Scheduler.h"
#include "framework/netlib/SocketClient.h"
#include "framework/netlib/Uri.h"
#include "framework/netlib/WebSocket.h"
#include "framework/services/Ads.h"
#include "framework/services/Banner.h"
#include "framework/services/GridButton.h"
#include "framework/services/InAppUpdate.h"
#include "framework/services/Interstitial.h"
#include "framework/services/Legal.h"
#include "framework/services/MPRoomList.h"
#include "framework/services/RateApp.h"
#include "framework/services/RewardedVideo.h"
#include "framework/services/VuzAvu.h"
#include "framework/services/Notification.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "framework/services/WebLinks.h"
#include "platform/metal/Metal.h"

namespace {

int g_failures = 0;

void expect(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++g_failures;
}

// The framework's per-frame update, as a host calls it, until the condition holds. The bound
// is generous: the answers come from worker threads, which a busy machine may start late.
bool tickUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        WyxExtension::WyxUpdate(1.0f / 60.0f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

void services() {
    using namespace WyxExtension;
    expect(std::string(GetString8(36)) == "OK", "framework text 36 is \"OK\"");
    expect(getKavoWebsite(KAVO_WEBSITES_TERM).find("example.com") != std::string::npos,
           "the terms-of-use link names no real host");
    expect(isEnoughtAge(), "the age gate answers old enough");

    // The ad layer's hook table: a hook set from outside is what the wrapper calls.
    int hookCalls = 0;
    Ads::__set_ios_callfunc_clearAdsValue([&hookCalls]() {
        ++hookCalls;
        return RESULT_SUCCESS;
    });
    expect(Ads::IOS_clearAdsValue() == RESULT_SUCCESS && hookCalls == 1, "an SDK hook set from outside is called");
    expect(Ads::showBanner(0, true, true) != RESULT_SUCCESS, "the ad-free edition places no banner");
    logTrackingEvent(0, "consumer_event"); // no analytics SDK attached: taken and dropped

    // The ad-free edition's fixed answers, and the services that nothing here starts.
    Ads::showInterstitial(Ads::TYPE_INTERSTITIAL::TYPE_INTERSTITIAL, true);
    expect(!Ads::isInterstitialVisible() && !Ads::isRewardVideoVisible(), "no interstitial or rewarded video shows");
    expect(!Ads::isGridButtonVisible() && !Ads::isVuzAvuViewVisible(), "the grid and the video feed are not started");
    expect(Play::MP::getCurrentRoom() == nullptr, "no multiplayer room without a room service");
    IAU::useOldIAU(false);
    Legal::isCompleteAllState();
    App::showRateAppBySystem();
    expect((App::__wyx_g_flag_pause_reason & 8192) == 0, "the rating prompt pauses nothing: no review window comes");

    Notification::setNumberNotify(2);
    expect(Notification::getNumberNotify() == 2, "the notification slots are set from outside");

    // The HTTP road: the maker's own host is refused without a word; another address is
    // fetched and answered in the tick (a closed loopback port: a failure, status -1).
    int refusedCalls = 0;
    loadURLWithCallBack(
        getKavoWebsite(KAVO_WEBSITES_TERM), [&](char*, uint32_t) { ++refusedCalls; }, [&](int32_t) { ++refusedCalls; });
    int status = 1;
    loadURLWithCallBack(
        "http://127.0.0.1:9/", [](char*, uint32_t) {}, [&status](int32_t s) { status = s; });
    expect(tickUntil([&] { return status != 1; }) && status == -1, "a failed request reports -1 in the tick");
    expect(refusedCalls == 0, "a request to the maker's host is refused");
}

// The runtime's own classes, as their headers show them: each links and works from outside.
void runtime() {
    using namespace netlib;
    network::Uri uri = network::Uri::parse("http://127.0.0.1:8080/path?lap=3");
    expect(uri.isValid() && uri.getHostName() == "127.0.0.1", "a URI parses");
    {
        network::WebSocket socket;
        expect(socket.getReadyState() != network::WebSocket::State::OPEN, "a new WebSocket is not open");
    }
    { SocketClient client; }
    expect(Configuration::getInstance() != nullptr, "the configuration store is there");
    {
        AutoreleasePool pool;
        expect(PoolManager::getInstance()->getCurrentPool() == &pool, "a pool made is the current pool");
    }
    std::string padded = "  lap  ";
    expect(Console::Utility::trim(padded) == "lap", "the console's text helpers");

    int fired = 0;
    Scheduler scheduler;
    scheduler.schedule([&fired](float) { ++fired; }, &scheduler, 0.0f, 0, 0.0f, false, "consumer");
    scheduler.update(1.0f / 60.0f); // a new timer starts its clock
    scheduler.update(1.0f / 60.0f);
    expect(fired == 1, "a scheduled callback runs in the scheduler's update");
}

void files(const std::string& dir) {
    netlib::FileUtils* files = netlib::FileUtils::getInstance();
    expect(files != nullptr, "the file utilities are there");
    const std::string path = dir + "/consumer.bin";

    netlib::Data data;
    const unsigned char bytes[5] = {1, 2, 3, 4, 5};
    data.copy(bytes, 5);
    netlib::Data copy = data;
    int written = -1;
    files->writeDataToFile(copy, path, [&written](bool ok) { written = ok ? 1 : 0; });
    expect(tickUntil([&] { return written >= 0; }) && written == 1, "writeDataToFile answers true in the tick");

    bool read = false;
    netlib::Data got;
    files->getDataFromFile(path, [&](netlib::Data d) {
        got = d;
        read = true;
    });
    expect(tickUntil([&] { return read; }) && got.getSize() == 5 && std::memcmp(got.getBytes(), bytes, 5) == 0,
           "getDataFromFile hands the bytes back in the tick");

    long size = -2;
    files->getFileSize(path, [&size](long s) { size = s; });
    expect(tickUntil([&] { return size != -2; }) && size == 5, "getFileSize answers in the tick");
    int removed = -1;
    files->removeFile(path, [&removed](bool ok) { removed = ok ? 1 : 0; });
    expect(tickUntil([&] { return removed >= 0; }) && removed == 1 && !files->isFileExist(path),
           "removeFile removes it");
}

void backend() {
    using namespace WyxExtension::Backend;
    // A layer with no GPU given: no device rather than one whose resources crash on use.
    auto layer = zvp::CAMetalLayer::create();
    layer->setDrawableSize(64, 32);
    layer->setFramebufferOnly(false);
    DeviceMTL::setCAMetalLayer(layer);
    expect(Device::getInstance() == nullptr, "no device while the layer has no GPU");

    layer->setDevice(zvp::MTLDevice::create("Consumer GPU", {0, 1, 2, 3, 4}));
    Device* device = Device::getInstance();
    expect(device != nullptr && std::string(device->getDeviceInfo()->getRenderer()) == "Consumer GPU" &&
               device->getDeviceInfo()->getMaxTextureSize() > 0,
           "the device comes from the layer's GPU");
    if (!device) return;
    expect(ProgramCache::getInstance() != nullptr && ShaderCache::getInstance() != nullptr, "the caches are there");

    // One frame: a render pass that clears, recorded and presented.
    CommandBuffer* commands = device->newCommandBuffer();
    const uint64_t presented = layer->presentedCount();
    RenderPassDescriptor pass;
    pass.clearsColor = true;
    pass.colorClearValue[3] = 1.0f;
    commands->beginFrame();
    commands->beginRenderPass(pass);
    commands->setViewport(0, 0, 64, 32);
    commands->endRenderPass();
    commands->endFrame();

    Buffer* buffer = device->newBuffer(16, BufferType::VERTEX, BufferUsage::STATIC);
    expect(buffer != nullptr && buffer->getReferenceCount() == 1, "a buffer is made");
    if (!buffer) return;
    const float vertex[4] = {1, 2, 3, 4};
    buffer->updateData(vertex, sizeof vertex);
    const auto& storage = static_cast<BufferMTL*>(buffer)->getMTLBuffer();
    expect(storage && storage->length() == 16 && std::memcmp(storage->contents(), vertex, sizeof vertex) == 0,
           "a buffer reads back what was written");

    TextureDescriptor td;
    td.width = td.height = 2;
    auto* texture = static_cast<Texture2DBackend*>(device->newTexture(td));
    expect(texture != nullptr, "a texture is made");
    if (!texture) return;
    const uint8_t px[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    texture->updateData(px, 2, 2, 0);
    std::mutex m;
    std::condition_variable cv;
    bool back = false;
    std::vector<uint8_t> pixels;
    texture->getBytes(0, 0, 2, 2, false, [&](const unsigned char* p, std::size_t w, std::size_t h) {
        std::lock_guard<std::mutex> lock(m);
        if (p) pixels.assign(p, p + w * h * 4);
        back = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return back; });
    }
    expect(pixels.size() == 16 && pixels[0] == 9 && pixels[15] == 8, "a texture reads back bottom row first");

    device->getDeviceInfo();
    static_cast<DeviceMTL*>(device)->getMTLCommandQueue()->waitUntilIdle();
    expect(layer->presentedCount() == presented + 1, "the frame is presented");
    texture->release();
    buffer->release();
    commands->release();
    ProgramCache::destroyInstance();
    ShaderCache::destroyInstance();
}

} // namespace

// The framework's save file as a program that never chooses a folder writes it: in the
// program's own folder of the user's data folder, never the working folder.
void saveFile() {
    using namespace WyxExtension;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    expect(xdg && xdg[0] == '/', "the run names a data folder");
    if (!xdg) return;
    const std::string expected = std::string(xdg) + "/wyx_consumer/Documents/consumer_save";
    expect(setWyxSaveFile("consumer_save"), "the save file is bound");
    setValueByKeyFromSave("laps", netlib::Value(3));
    expect(saveWyxfile(), "the save file is written");
    expect(access(expected.c_str(), F_OK) == 0, "the save lands in <data folder>/wyx_consumer/Documents");
    expect(access("consumer_save", F_OK) != 0, "nothing lands in the working folder");
    expect(getValueByKeyFromSave("laps").asInt() == 3, "the save reads back");
}

int main() {
    char dir[] = "/tmp/wyx-consumer-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    saveFile();
    runtime();
    services();
    files(dir);
    backend();
    rmdir(dir);
    std::printf("%s\n", g_failures ? "consumer: FAILED" : "consumer: all passed");
    return g_failures ? 1 : 0;
}
