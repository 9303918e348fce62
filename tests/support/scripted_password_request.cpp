/*
 * Answers a password request from a queue by writing into the session's context, after noting
 * which operation asked.
 */
#include "tests/support/scripted_password_request.h"

namespace tw::test {

void ScriptedPasswordRequest::ShowModal() {
    ++showCount;
    ProcessingContext& context = session_.context;
    operations.push_back(context.operation);
    Answer answer = unqueued;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    // A mask goes with a key file only.
    context.useKeyFile = !answer.keyFilePath.empty();
    // Cleared first so no mask survives from an earlier answer; keyFilePath keeps its old value
    // when no key file is chosen.
    context.keyMask.clear();
    if (context.useKeyFile) {
        context.keyFilePath = answer.keyFilePath;
        context.keyMask = answer.keyMask;
    }
    context.password = answer.password;
}

}  // namespace tw::test
