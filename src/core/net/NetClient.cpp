/*
 * Checks what goes into an exchange and hands it to the network module, which does the transfer
 * itself. Each exchange starts with a fresh TNetResult whose Error is passed along when the module
 * is loaded, so a null module means returning that result with Ok still false.
 */
#include "NetClient.h"

#include "NetClientModule.h"
#include "ProgramModule.h"

#include <QRegularExpression>

namespace {

// A line break in a name or subject would end its header line and let the rest stand as another
// header.
bool FitForHeader(const QString& text) {
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

// libcurl is loaded with the first exchange; until then the program does
// without it.
const TNetClientModule* Module(TNetResult& result) {
    return ProgramModule<TNetClientModule>(kNetClientModule, kNetClientEntry, result.Error);
}

} // namespace

TNetResult HttpsPostForm(const TNetEndpoint& endpoint,
                         const std::vector<std::pair<QByteArray, QByteArray>>& fields) {
    TNetResult result;
    const TNetClientModule* module = Module(result);
    return module ? module->PostForm(endpoint, fields) : result;
}

bool IsPlainMailAddress(const QString& address) {
    static const QRegularExpression pattern(
        QStringLiteral("^[^@\\s<>\"(),;:\\\\]+@[^@\\s<>\"(),;:\\\\]+$"));
    return address.size() <= 254 && pattern.match(address).hasMatch();
}

TNetResult SendMail(const TNetEndpoint& endpoint, const TMailMessage& message) {
    TNetResult result;
    if (!IsPlainMailAddress(message.FromAddress) || !IsPlainMailAddress(message.To) ||
        !FitForHeader(message.FromName) || !FitForHeader(message.Subject)) {
        result.Error = QStringLiteral("a header field of the mail is not valid");
        return result;
    }
    const TNetClientModule* module = Module(result);
    return module ? module->SendMail(endpoint, message) : result;
}

bool SystemNetworkAlive() {
    TNetResult result;
    const TNetClientModule* module = Module(result);
    // A module that fails to load counts as a live network; the Error in result is dropped.
    return !module || module->NetworkAlive();
}
