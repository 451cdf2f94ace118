#include "pictures/pictureusers.h"

#include <algorithm>
#include <vector>

#include "show/trayedit.h"

namespace kadrin {

namespace {

std::vector<TPictureUser*>& Users() {
  static std::vector<TPictureUser*> users;
  return users;
}

}  // namespace

TPictureUser::TPictureUser() {
  // Changes of a slide's source bitmap reach the users through the slide
  // commands, which cannot see this module.
  if (Users().empty()) SetPictureForgetter(&ForgetPicture);
  Users().push_back(this);
}

TPictureUser::~TPictureUser() {
  auto& users = Users();
  users.erase(std::remove(users.begin(), users.end(), this), users.end());
}

void ForgetPicture(uint32_t ID) {
  for (TPictureUser* user : Users()) user->Forget(ID);
}

void ForgetAllPictures() {
  for (TPictureUser* user : Users()) user->ForgetAll();
}

}  // namespace kadrin
