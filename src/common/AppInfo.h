#pragma once

#include <QString>

namespace tavrin {

// The program's own names; constants, never read back from the application object.
QString appName(); // "沐衡AI"
QString appOrganisation(); // "林泉居"
QString appVersion(); // "1.0.0"
QString appTitle(); // "沐衡AI v1.0.0"
// Build settings: the maker's website and support chat group ("—" when the build names none).
QString appWebsite();
QString appSupportGroup();

} // namespace tavrin
