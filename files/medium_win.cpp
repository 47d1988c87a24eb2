#include "files/medium.h"

namespace files {

UserId currentUser() {
    return 0;
}

// Windows mounts no other user's file system as a drive of this user's session.
bool isUsersMedium(const QString&, UserId) {
    return true;
}

} // namespace files
