#pragma once

#include <QUrl>

// Which addresses the program hands to the browser. Text from outside (pull-request bodies,
// comments, gh's output) may hold any address; only web pages and mail addresses are ever opened,
// never a local file, a script or an address that another program registered for itself.
namespace WebLink {

// An absolute http or https address with a host, or a mailto address with a recipient.
bool isOpenable(const QUrl& url);

} // namespace WebLink
