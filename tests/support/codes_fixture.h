// The BoQ fixture with a second project, for the records that are either
// workspace-wide or belong to one project.
#pragma once

#include <string>

#include "support/boq_fixture.h"

namespace corvane::testing {

class CodesFixture : public BoqFixture {
 protected:
  void SetUp() override {
    BoqFixture::SetUp();
    other_project = add_project("P-2");
  }

  // Runs one call as another user, then returns to the administrator.
  Envelope as_user(int32_t user, const std::string& name, const JsonIn& args) {
    return BoqFixture::as_user(user, [&] { return call(name, args); });
  }

  // Makes the next statement of a kind fail, to see that a command keeps all
  // of its writes or none.
  void refuse(const std::string& when_on) {
    exec("CREATE TRIGGER refuse_write " + when_on + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  int32_t other_project = 0;
};

}  // namespace corvane::testing
