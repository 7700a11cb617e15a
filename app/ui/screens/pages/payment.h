#pragma once
// The one payment flow of the program: the service makes a hosted checkout
// page for what is to be paid, the page is shown inside the program, and the
// address it ends on tells whether the payment went through. The plan page
// and the group payment of administration call it with what they pay for
// ({"kind": "plan", "period"}, {"kind": "ai", "amount"}, {"kind": "addon",
// "mb", "price"}, {"kind": "group", "period", "cids"}) and reload their own
// data afterwards.
#include "models/json.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>

class AppState;
class QWidget;

namespace payment {

inline constexpr int kConfirmTimeoutMs = 40'000;

enum class CheckoutEnd { Paid, Cancelled };

// How an address of the checkout page ends it: an address on the service
// origin itself (scheme, host and port) whose path begins with
// "/payment-success" or "/payment-cancel"; none for any other address.
std::optional<CheckoutEnd> checkoutEnd(const QUrl& address, const QUrl& serviceOrigin);

// The checkout addresses the program opens: absolute https, or http on the
// loopback host.
bool acceptableCheckoutAddress(const QUrl& address);

// Pays through the checkout of the service. True only when the checkout
// page reached the success address; false when the service refused or gave
// no page, the payment was cancelled, the user closed the page, or context
// went away. Tells the outcome on context's snack bar while it is shown.
// Never raises.
QCoro::Task<bool> payCheckout(QWidget* context, AppState& app, models::Json params);

} // namespace payment
