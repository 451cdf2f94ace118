#pragma once
// Everything that keeps decoded slide pictures (the thumbnail cache, the
// picture mixer) registers here, so that whoever replaces picture files can
// make all of them forget the old ones without knowing who they are.
// Used on the GUI thread.

#include <cstdint>

namespace kadrin {

class TPictureUser {
 public:
  TPictureUser();
  virtual ~TPictureUser();
  TPictureUser(const TPictureUser&) = delete;
  TPictureUser& operator=(const TPictureUser&) = delete;

  // The picture file of this slide ID was replaced.
  virtual void Forget(uint32_t ID) = 0;
  // Any picture file may have changed (new folders, a converted project).
  virtual void ForgetAll() = 0;
};

// Tell every registered user.
void ForgetPicture(uint32_t ID);
void ForgetAllPictures();

}  // namespace kadrin
