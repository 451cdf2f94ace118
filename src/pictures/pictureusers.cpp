#include "pictures/pictureusers.h"

#include <algorithm>
#include <vector>

namespace kadrin {

namespace {

std::vector<TPictureUser*>& Users() {
  static std::vector<TPictureUser*> users;
  return users;
}

}  // namespace

TPictureUser::TPictureUser() {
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
