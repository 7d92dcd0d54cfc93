// The screen base's promotion and signup operations: routines around the maker's two
// services. Nothing here blocks a frame, and a host that is slow, failing or not configured
// ends in one log line.
#include <memory>
#include <string>

#include "ads/promo.h"
#include "engine/core/log.h"
#include "engine/net/deployment.h"
#include "engine/net/web_request.h"
#include "ui/screen_controller.h"

namespace windshot {

namespace Log = engine::Log;

namespace {

// Promotions and signups are small; a slow host must not hold a routine for long.
constexpr double kServiceTimeoutSeconds = 5;
// A promotion picture is a small banner; the engine refuses sides over 4096 anyway.
constexpr std::size_t kMaxPromoImageBytes = 2u << 20;

std::shared_ptr<engine::WebRequest> ServiceRequest(const std::string& url, std::size_t maxBytes) {
    auto request = engine::WebRequest::Get(url);
    request->SetHeader("User-Agent", engine::Deployment::Get().userAgent())
        .SetTimeout(kServiceTimeoutSeconds)
        .SetMaxResponseBytes(maxBytes);
    return request;
}

engine::Routine FetchPromo(ScreenController* screen, std::string url) {
    auto request = ServiceRequest(url, kMaxPromoResponseBytes);
    request->Send();
    co_await request->Wait();
    if (!request->ok()) {
        Log::Warning("GetPromo error " + request->error());
        co_return;
    }
    screen->OnPromoLoaded(request->text());
}

engine::Routine FetchPromoImage(ScreenController* screen, PromoOffer offer) {
    Log::Info("loading promo image from " + offer.imageUrl);
    auto request = ServiceRequest(offer.imageUrl, kMaxPromoImageBytes);
    request->Send();
    co_await request->Wait();
    // A failed download or a body that is not a picture leaves an empty image; the screen
    // decides what an empty one means.
    screen->promoImage = request->image();
    if (!request->ok())
        Log::Warning("OnPromoLoaded image " + request->error());
    else if (screen->promoImage.empty())
        Log::Warning("OnPromoLoaded image " + request->imageError());
    screen->promoURL = offer.link;
    screen->OnPromoImageLoaded(offer.imageUrl);
}

// The answer with any copy of the address masked, in case the service echoes it.
std::string Redacted(std::string text, const std::string& email) {
    if (email.empty()) return text;
    const std::string masked = MaskEmail(email);
    for (std::size_t at = text.find(email); at != std::string::npos;
         at = text.find(email, at + masked.size()))
        text.replace(at, email.size(), masked);
    return text;
}

engine::Routine SendSignup(std::string url, std::string email, std::string masked) {
    auto request = ServiceRequest(url, 64 * 1024);
    request->Send();
    co_await request->Wait();
    // Only the answer's text decides, as the service reports its own failures in the body;
    // a transport failure is logged as one too.
    const std::string text = Redacted(request->ok() ? request->text() : request->error(), email);
    if (!request->ok() || text.find("error") != std::string::npos)
        Log::Warning("RegisterEmail error " + text + " (" + masked + ")");
    else
        Log::Info("RegisterEmail ok " + text);
}

}  // namespace

void ScreenController::GetPromo(std::string appName, bool freeVersion, std::string os) {
    std::string url = PromoRequestUrl(engine::Deployment::Get().hosts.promo, appName,
                                      freeVersion ? "true" : "false", os);
    Log::Info("getPromo " + url);
    StartRoutine(FetchPromo(this, url));
}

void ScreenController::OnPromoLoaded(std::string promoData) {
    Log::Info("OnPromoLoaded promoData=" + promoData);
    std::optional<PromoOffer> offer = ParsePromoResponse(promoData);
    if (!offer) return;
    CountPromoDisplay(offer->id);
    StartRoutine(FetchPromoImage(this, *offer));
}

void ScreenController::OnPromoImageLoaded(std::string) {
    Log::Info("OnPromoImageLoaded texture.width=" + std::to_string(promoImage.width));
}

void ScreenController::RegisterEmail(std::string email, std::string source) {
    const std::string& host = engine::Deployment::Get().hosts.subscribe;
    std::string masked = MaskedSignupUrl(host, email, source);
    // The address itself is never logged; the masked form says enough to follow a report.
    Log::Info("RegisterEmail " + masked);
    StartRoutine(SendSignup(SignupUrl(host, email, source), email, masked));
}

}  // namespace windshot
