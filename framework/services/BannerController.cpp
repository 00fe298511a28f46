/*
 * Runs up to three banner objects behind one controller view. initBanner fills one slot per size
 * kind that has an ad unit id, show makes a slot the current banner and puts the view on screen,
 * and hide takes both down while the objects stay in their slots for the next show. Banner objects
 * hold their own type, pause flag and parent view, and report shows and hides to the game. Show
 * and hide check the state on the caller's thread and do the view work on the main thread, so a
 * success result means the work was accepted. Both refuse until initBanner has run.
 */
#include "framework/services/BannerController.h"

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/WyxLog.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/Banner.h"
#include "framework/services/Tracking.h"
#include "platform/app/Application.h"
#include "platform/dispatch/MainQueue.h"

namespace WyxExtension::Ads {

namespace {

// The controller's show and hide work runs at once on the main thread, else it is queued there.
void OnMainThread(std::function<void()> work) {
    // On the main thread the work has finished when this returns, so there the hide inside a show
    // is complete before the next banner is picked.
    if (zvp::MainQueue::IsMainThread())
        work();
    else
        WyxExtension::INTERNAL_WYX_runOnMain(std::move(work));
}

// Registered under its name at static initialisation, so the class can be created from the string
// alone.
const zvp::ClassRegistration<iOS_Banner> g_bannerClass{"iOS_Banner"};

} // namespace

// ---- Wyx_Banner -------------------------------------------------------------------------

Wyx_Banner::Wyx_Banner(const std::string& adsID, int sizeKind)
    : m_type(sizeKind), m_type_banner_size(sizeKind), m_adsID(adsID) {}

std::string Wyx_Banner::SizeName() const { return __IOS_geBannertNameSize(m_type_banner_size); }

bool Wyx_Banner::onLoad() {
    // A paused banner refuses the load, so no ad request event is tracked for it.
    if (m_is_pause) return false;
    INTERNAL_WYX_log("Wyx_Banner : onLoad with type : %d & size %s", m_type, SizeName().c_str());
    Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_REQUEST, "Type", "Banner", nullptr);
    return true;
}

bool Wyx_Banner::onPause() {
    // The result tells whether the flag changed: a second pause in a row gives false and leaves
    // the banner paused.
    if (m_is_pause) return false;
    m_is_pause = true;
    INTERNAL_WYX_log("Wyx_Banner : onPause with type : %d & size %s", m_type, SizeName().c_str());
    return true;
}

bool Wyx_Banner::onResume() {
    if (!m_is_pause) return false;
    m_is_pause = false;
    INTERNAL_WYX_log("Wyx_Banner : onResume with type : %d & size %s", m_type, SizeName().c_str());
    return true;
}

bool Wyx_Banner::onShow(int type, const std::shared_ptr<zvp::View>& parentView, const zvp::Rect&) {
    // Until the first show m_type holds the size kind from the constructor; from here it is the
    // placement type asked for, which canHide and Qualifies compare against.
    m_type = type;
    // A non-null parent view is the mark of a shown banner; haveParentView and onHide go by it.
    m_parent_view = parentView;
    // The controller's hide switches interaction off on the same view, so it has to come back on
    // with each show.
    if (m_parent_view) m_parent_view->SetUserInteractionEnabled(true);
    INTERNAL_WYX_log("Wyx_Banner : onShow with type : %d & size %s", m_type, SizeName().c_str());
    INTERNAL_WYX_callBackBannerState(m_type, static_cast<TYPE_BANNER_SIZE>(m_type_banner_size), BANNER_SHOW);
    // The check holds a bare this and does not keep the banner alive; onDestroy and the
    // controller's destructor cancel it. When it fires it only writes a log line.
    m_timers.After(kRefreshSeconds, [this] {
        if (refreshIfNeeded())
            INTERNAL_WYX_log("Wyx_Banner : refresh banner with type : %d & size %s", m_type, SizeName().c_str());
    });
    return true;
}

bool Wyx_Banner::onHide() {
    INTERNAL_WYX_log("Wyx_Banner : onHide with type : %d & size %s", m_type, SizeName().c_str());
    // Without a parent view the banner is not showing, so hiding it again, or hiding all slots,
    // sends the game no BANNER_HIDE for it.
    if (!m_parent_view) return false;
    INTERNAL_WYX_log("Wyx_Banner : onHide with type x: %d & size %s", m_type, SizeName().c_str());
    stopRefresh();
    // Reported before m_type becomes -1, so that the game receives the type that was showing.
    INTERNAL_WYX_callBackBannerState(m_type, static_cast<TYPE_BANNER_SIZE>(m_type_banner_size), BANNER_HIDE);
    m_type = -1;
    m_parent_view.reset();
    return true;
}

bool Wyx_Banner::refreshIfNeeded() const {
    const zvp::Application* app = zvp::Application::Shared();
    // A missing application object counts as not active.
    if (!app || app->State() != zvp::ApplicationState::Active) return false;
    return !m_adsID.empty() && !m_is_pause;
}

bool Wyx_Banner::stopRefresh() {
    INTERNAL_WYX_log("Wyx_Banner :stopRefresh banner with type : %d & size %s", m_type, SizeName().c_str());
    return true;
}

// Unlike onHide, this drops the parent view without reporting BANNER_HIDE to the game.
bool Wyx_Banner::onDestroy() {
    INTERNAL_WYX_log("Wyx_Banner : onDestroy with type : %d & size %s", m_type, SizeName().c_str());
    m_timers.Cancel();
    m_type = -1;
    m_parent_view.reset();
    return true;
}

// ---- iOS_Banner -------------------------------------------------------------------------

iOS_Banner::~iOS_Banner() {
    // A banner may outlive its controller in a caller's hands; its refresh check ends here.
    if (m_current_banner) m_current_banner->cancelTimers();
    for (auto& banner : m_list_banners)
        if (banner) banner->cancelTimers();
}

void iOS_Banner::ViewDidLoad() { GetView()->SetMultipleTouchEnabled(true); }

std::string iOS_Banner::getAdsID(int index) const {
    // When isEnoughtAge() holds, index 2 has no id and initBanner leaves that slot empty.
    if (index == 2 && isEnoughtAge()) return "";
    return IOS_getAdsID(static_cast<TYPE_ADS_PROVIDER>(getAdsProvider()), TYPE_ADS_BANNER, index);
}

std::shared_ptr<Wyx_Banner> iOS_Banner::createBanner(const std::string& adsID, int sizeKind) {
    return std::make_shared<Wyx_Banner>(adsID, sizeKind);
}

void iOS_Banner::DestroyAndDrop(std::shared_ptr<Wyx_Banner>& banner) {
    // Destroyed before it is released, because a caller may still hold the banner and its refresh
    // check has to stop all the same.
    if (banner) banner->onDestroy();
    banner.reset();
}

RESULT iOS_Banner::initBanner() {
    if (mInited) {
        INTERNAL_WYX_log("iOS_Banner : [ERROR] Banner Ads already inited");
        return RESULT_ALREADY_INITED;
    }
    // Stays set even if no slot gets an id: the first call then returns RESULT_NOT_POSSIBLE and a
    // second one RESULT_ALREADY_INITED.
    mInited = true;
    DestroyAndDrop(m_current_banner);
    INTERNAL_WYX_log("iOS_Banner : init");
    bool created = false;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        DestroyAndDrop(m_list_banners[slot]);
        const std::string id = getAdsID(slot);
        // Skipped slots stay null, so loops over m_list_banners must test for it. With ids for 0
        // and 2 only, slot 1 is null and the result is still success.
        if (id.empty()) continue;
        m_list_banners[slot] = createBanner(id, slot);
        m_list_banners[slot]->onLoad();
        created = true;
    }
    return created ? RESULT_SUCCESS : RESULT_NOT_POSSIBLE;
}

bool iOS_Banner::destroy() {
    INTERNAL_WYX_log("iOS_Banner : destroy");
    // The shared pointer keeps the controller alive until the main-thread work has run, which may
    // be after this returns.
    auto self = SharedAs<iOS_Banner>();
    WyxExtension::INTERNAL_WYX_runOnMain([self] {
        DestroyAndDrop(self->m_current_banner);
        for (auto& banner : self->m_list_banners) DestroyAndDrop(banner);
        INERNAL_IOS_changeSuperViewBanner(nullptr, self->GetView());
    });
    return true;
}

RESULT iOS_Banner::cache() {
    if (!mInited) {
        INTERNAL_WYX_log("iOS_Banner : [ERROR] cache banner failed , so re-init ads ");
        // initBanner loads the banners it creates, so no second onLoad is needed on this path.
        return initBanner();
    }
    INTERNAL_WYX_log("iOS_Banner : cache banner ");
    for (auto& banner : m_list_banners)
        if (banner) banner->onLoad();
    return RESULT_SUCCESS;
}

bool iOS_Banner::Qualifies(const Wyx_Banner& banner, int type) const {
    return useSingleBanner() || banner.getType() == type;
}

RESULT iOS_Banner::show(int type, TYPE_BANNER_SIZE size, const zvp::Rect& frame) {
    // The rule comes first: a refused type leaves the banner on screen alone and sends no report,
    // whereas an uninitialised controller reports BANNER_SHOW_REFUSED.
    if (!INTERNAL_WYX_bannerRuleAdmits(type)) return RESULT_OBJECT_MISSING;
    if (!mInited) {
        INTERNAL_WYX_log("iOS_Banner : [ERROR] show banner with type %d and size %s", type, getNameSize(size).c_str());
        INTERNAL_WYX_callBackBannerState(type, size, BANNER_SHOW_REFUSED);
        return RESULT_NOT_AVAILABLE;
    }
    // Takes down the current banner whatever its type. The result is ignored, since having nothing
    // to hide is normal here.
    hide(type, false);
    INTERNAL_WYX_log("iOS_Banner : show banner with type %d and size %s", type, getNameSize(size).c_str());
    m_current_banner.reset();
    for (auto& banner : m_list_banners) {
        if (!banner) continue;
        // Slots are matched by size kind, not placement type: size 1 picks the banner made for
        // slot 1. In single-banner mode the first filled slot serves every size.
        if (useSingleBanner() || banner->getTypeBannerSize() == size) {
            m_current_banner = banner;
            break;
        }
    }
    if (!m_current_banner) return RESULT_NOT_AVAILABLE;
    auto self = SharedAs<iOS_Banner>();
    OnMainThread([self, type, frame] {
        // Queued work may run after another hide or a destroy has cleared the current banner.
        if (!self->m_current_banner) return;
        const std::shared_ptr<zvp::View> view = self->GetView();
        self->m_current_banner->onShow(type, view, frame);
        // The show's report may already have run a queued hide, which took the banner down.
        if (self->m_current_banner && !view->Superview())
            if (auto top = App::INTERNAL_IOS_getTopViewController()) top->GetView()->AddSubview(view);
    });
    return RESULT_SUCCESS;
}

RESULT iOS_Banner::hide(int type, bool) {
    if (!mInited) {
        INTERNAL_WYX_log("iOS_Banner : [ERROR] hide banner with type %d ", type);
        return RESULT_NOT_AVAILABLE;
    }
    INTERNAL_WYX_log("iOS_Banner : hide banner with type %d", type);
    if (!m_current_banner) return RESULT_NOT_AVAILABLE;
    auto self = SharedAs<iOS_Banner>();
    OnMainThread([self, type] {
        const std::shared_ptr<zvp::View> view = self->GetView();
        view->SetUserInteractionEnabled(false);
        // -1 hides the banners in all slots; another value hides the current banner without
        // comparing types, a check that canHide offers separately.
        if (type != -1) {
            if (self->m_current_banner) self->m_current_banner->onHide();
        } else {
            for (auto& banner : self->m_list_banners)
                if (banner) banner->onHide();
        }
        self->m_current_banner.reset();
        view->RemoveFromSuperview();
    });
    return RESULT_SUCCESS;
}

RESULT iOS_Banner::canHide(int type) const {
    // Nothing showing gives RESULT_NOT_AVAILABLE; a different type showing, such as 1 when 2 is
    // asked for, gives RESULT_NOT_POSSIBLE.
    if (!m_current_banner || !m_current_banner->haveParentView()) return RESULT_NOT_AVAILABLE;
    if (m_current_banner->getType() == type) return RESULT_SUCCESS;
    INTERNAL_WYX_log("iOS_Banner : [ERROR] canHide banner with type %d failed due the current banner type is %d", type,
                     m_current_banner->getType());
    return RESULT_NOT_POSSIBLE;
}

// Does not ask the rule that show asks first, so success here does not promise that show will
// accept the type.
RESULT iOS_Banner::canShow(int type) const {
    if (!mInited) {
        INTERNAL_WYX_log("iOS_Banner : [ERROR] can show banner with type %d ", type);
        return RESULT_NOT_READY;
    }
    for (const auto& banner : m_list_banners)
        if (banner && Qualifies(*banner, type)) return RESULT_SUCCESS;
    return RESULT_NOT_AVAILABLE;
}

bool iOS_Banner::isDisplay(int type) const {
    // Tested before GetView: without a loaded view nothing can be on screen.
    if (!IsViewLoaded()) return false;
    auto view = const_cast<iOS_Banner*>(this)->GetView();
    if (!view->Superview() || view->IsHidden()) return false;
    for (const auto& banner : m_list_banners)
        if (banner && Qualifies(*banner, type) && banner->haveParentView()) return true;
    return false;
}

bool iOS_Banner::haveDisplay() const {
    if (!IsViewLoaded()) return false;
    auto view = const_cast<iOS_Banner*>(this)->GetView();
    return view->Superview() && !view->IsHidden() && m_current_banner && m_current_banner->haveParentView();
}

int iOS_Banner::getTypeSize(zvp::Size size) { return __IOS_getBannerTypeWithSize(size); }
zvp::Size iOS_Banner::getSizeType(int kind) { return __IOS_getBannerSizeType(kind); }
std::string iOS_Banner::getNameSize(int kind) { return __IOS_geBannertNameSize(kind); }

} // namespace WyxExtension::Ads
