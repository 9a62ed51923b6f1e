#include "proj/bridge_context.h"

#include <cstdlib>

namespace orvo::proj {
namespace {

thread_local std::string t_error;
// The thread's context, made on first use and kept until the thread ends
// (or, after that, until the last of its systems is freed): PROJ opens
// its database once per context.
thread_local std::shared_ptr<Context> t_context;
thread_local std::shared_ptr<Context> t_string_context;

// A search path that holds no file: below a device, no directory exists.
constexpr const char *kNoResources = "/dev/null/no-proj-resources";

std::shared_ptr<Context> MakeContext(bool without_resources)
{
    std::string problem;
    if (!LoadProj(&problem)) {
        SetError(problem);
        return nullptr;
    }
    auto context = std::make_shared<Context>();
    if (context->ctx == nullptr) {
        SetError("PROJ cannot start");
        return nullptr;
    }
    if (without_resources) {
        // PROJ says that it found no database whatever the log level.
        proj_log_func(context->ctx, nullptr, [](void *, int, const char *) {});
        const char *const paths[] = {kNoResources};
        proj_context_set_search_paths(context->ctx, 1, paths);
    }
    return context;
}

} // namespace

Context::Context() : ctx(proj_context_create())
{
    // PROJ's own messages would repeat what the bridge reports.
    if (ctx != nullptr)
        proj_log_level(ctx, PJ_LOG_NONE);
}

Context::~Context()
{
    if (ctx != nullptr)
        proj_context_destroy(ctx);
}

std::shared_ptr<Context> ThreadContext()
{
    if (!t_context)
        t_context = MakeContext(false);
    return t_context;
}

std::shared_ptr<Context> ThreadStringContext()
{
    if (!t_string_context)
        t_string_context = MakeContext(true);
    return t_string_context;
}

void SetError(std::string message) { t_error = std::move(message); }

const std::string &LastError() { return t_error; }

std::string ProjProblem(PJ_CONTEXT *ctx)
{
    const int errnum = proj_context_errno(ctx);
    const char *text = errnum != 0 ? proj_context_errno_string(ctx, errnum) : nullptr;
    return text != nullptr ? text : "not understood";
}

} // namespace orvo::proj

extern "C" ORVO_PROJ_API const char *ORVOProjLastError(void)
{
    return orvo::proj::LastError().c_str();
}

extern "C" ORVO_PROJ_API void ORVOProjFree(void *ptr) { std::free(ptr); }
