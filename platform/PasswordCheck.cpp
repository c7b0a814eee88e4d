/*
 * Checks a password through Linux-PAM. CheckPassword starts a handle for the service with a
 * Conversation holding the user and password, runs pam_authenticate and, only after success,
 * pam_acct_mgmt, then ends the handle. The modules call Converse for their prompts; it answers
 * from the Conversation with malloc'd copies and collects error and information texts. The final
 * status is sorted into accepted, refused or unavailable. For any result other than accepted, the
 * reason joins pam_strerror with the collected texts.
 */
#include "platform/PasswordCheck.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace platform {

namespace {

// What the conversation answers with and what the modules told.
struct Conversation {
    std::string user;
    std::string password;
    std::string messages;
};

// explicit_bzero is not dropped as a dead store the way a plain memset could be; clear alone would
// leave the bytes in the buffer.
void Wipe(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

char* CopyForPam(const std::string& text) {
    // PAM frees the answers with free(): they are made with malloc.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Each answer is wiped and freed, then the array itself. This runs when a conversation fails
// partway, in which case PAM receives no answers.
void FreeAnswers(pam_response* answers, int count) {
    for (int i = 0; i < count; ++i) {
        if (answers[i].resp) {
            ::explicit_bzero(answers[i].resp, std::strlen(answers[i].resp));
            std::free(answers[i].resp);
        }
    }
    std::free(answers);
}

// The modules ask: a prompt without echo is the password, one with echo the user name (asked only
// if PAM does not know it); errors and information are kept as the reason's text.
int Converse(int count, const pam_message** messages, pam_response** answers, void* data) {
    // The count is bounded by PAM_MAX_NUM_MSG before calloc. A bad argument ends the conversation
    // without touching `answers`.
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !answers || !data) return PAM_CONV_ERR;
    auto* conversation = static_cast<Conversation*>(data);
    // calloc zeroes every resp pointer, so FreeAnswers can release a partly filled array.
    auto* out = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!out) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message* message = messages[i];
        if (!message) {
            FreeAnswers(out, count);
            return PAM_CONV_ERR;
        }
        switch (message->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
            case PAM_PROMPT_ECHO_ON:
                // Each prompt gets its own copy, because PAM frees every answer it receives.
                out[i].resp = CopyForPam(message->msg_style == PAM_PROMPT_ECHO_OFF ? conversation->password
                                                                                    : conversation->user);
                if (!out[i].resp) {
                    FreeAnswers(out, count);
                    return PAM_BUF_ERR;
                }
                break;
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO:
                if (message->msg && *message->msg) {
                    // Several texts are joined with "; ", so two messages a and b become "a; b".
                    if (!conversation->messages.empty()) conversation->messages += "; ";
                    conversation->messages += message->msg;
                }
                break;
            // Any other message style fails the whole conversation.
            default:
                FreeAnswers(out, count);
                return PAM_CONV_ERR;
        }
    }
    *answers = out;
    return PAM_SUCCESS;
}

// Statuses that concern the user, the password or the account map to Refused. Every other status,
// such as a missing module or a system error, maps to Unavailable.
PasswordResult ResultOf(int status) {
    switch (status) {
        case PAM_SUCCESS:
            return PasswordResult::Accepted;
        case PAM_AUTH_ERR:
        case PAM_USER_UNKNOWN:
        case PAM_MAXTRIES:
        case PAM_CRED_INSUFFICIENT:
        case PAM_ACCT_EXPIRED:
        case PAM_NEW_AUTHTOK_REQD:
        case PAM_PERM_DENIED:
        case PAM_AUTHTOK_EXPIRED:
            return PasswordResult::Refused;
        default:
            return PasswordResult::Unavailable;
    }
}

std::string Reason(pam_handle_t* handle, int status, const std::string& messages) {
    std::string reason = pam_strerror(handle, status);
    if (!messages.empty()) reason += " (" + messages + ")";
    return reason;
}

}  // namespace

PasswordVerdict CheckPassword(std::string_view service, std::string_view user, std::string_view password,
                              const std::string& confdir) {
    PasswordVerdict verdict;
    // An empty user is refused before PAM starts, so PAM is never led to prompt for a name.
    if (user.empty()) {
        verdict.result = PasswordResult::Refused;
        verdict.reason = "no user name";
        return verdict;
    }
    Conversation conversation{std::string(user), std::string(password), {}};
    const pam_conv conv{&Converse, &conversation};
    pam_handle_t* handle = nullptr;
    const std::string serviceName(service);
    // nullptr makes pam_start_confdir use the system's folder, which is what an empty confdir
    // selects.
    int status = pam_start_confdir(serviceName.c_str(), conversation.user.c_str(), &conv,
                                   confdir.empty() ? nullptr : confdir.c_str(), &handle);
    if (status != PAM_SUCCESS) {
        Wipe(conversation.password);
        verdict.result = PasswordResult::Unavailable;
        verdict.reason = std::string("PAM could not start: ") + pam_strerror(handle, status);
        // pam_start may fail with or without having made a handle; one that exists must still be
        // ended.
        if (handle) pam_end(handle, status);
        return verdict;
    }
    // Account management runs only after authentication succeeds, so a wrong password reports the
    // authentication status, not an account status.
    status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // The password is no longer needed after the last module call, so it is wiped before the
    // reason is built and before pam_end.
    Wipe(conversation.password);
    verdict.result = ResultOf(status);
    if (verdict.result != PasswordResult::Accepted) verdict.reason = Reason(handle, status, conversation.messages);
    // pam_end receives the final status, so the modules' cleanup knows how the check ended.
    pam_end(handle, status);
    return verdict;
}

}  // namespace platform
