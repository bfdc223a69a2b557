#pragma once
// A table password that the session did not hold, added to it for the length of one
// operation (creating an encrypted table, restructuring into one) and removed again on
// every way out.
#include <string>
#include <string_view>

#include "engine/data_session.h"

namespace vellum {

class TPasswordForOperation {
 public:
  TPasswordForOperation(TDataSession* session, std::string_view password) : session_(session) {
    if (session_ && !password.empty() && !session_->HasPassword(password)) {
      session_->AddPassword(password);
      password_ = password;
      added_ = true;
    }
  }
  ~TPasswordForOperation() {
    if (added_) session_->RemovePassword(password_);
  }
  TPasswordForOperation(const TPasswordForOperation&) = delete;
  TPasswordForOperation& operator=(const TPasswordForOperation&) = delete;

 private:
  TDataSession* session_;
  std::string password_;
  bool added_ = false;
};

}  // namespace vellum
