#include "StandaloneTestSupport.h"

#include "standalone/QuitSignalPipe.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
void (*currentHandler (int signalNumber)) (int)
{
    struct sigaction current {};
    sigaction (signalNumber, nullptr, &current);
    return current.sa_handler;
}
} // namespace

// Without the pipe SIGTERM and SIGHUP would end this process and SIGINT would stop the framework's loop.
TEST (QuitSignalPipe, TermIntAndHupReachTheCallbackOnTheMessageThreadThenTheOldHandlersReturn)
{
    const struct
    {
        int signalNumber;
        const char* name;
    } rows[] { { SIGTERM, "SIGTERM" }, { SIGINT, "SIGINT" }, { SIGHUP, "SIGHUP" } };

    for (const auto& row : rows)
    {
        const auto previousHandler = currentHandler (row.signalNumber);
        int calls = 0;
        bool onMessageThread = false;

        {
            QuitSignalPipe pipe ([&]
                                 {
                                     ++calls;
                                     onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                 });
            std::raise (row.signalNumber);
            EXPECT_EQ (calls, 0) << row.name << ": the handler itself must not call back";

            EXPECT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 2000)) << row.name;
            pumpMessagesUntil ([] { return false; }, 50);
            EXPECT_EQ (calls, 1) << row.name;
            EXPECT_TRUE (onMessageThread) << row.name;
            EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent()) << row.name;
        }

        EXPECT_EQ (currentHandler (row.signalNumber), previousHandler) << row.name;
    }
}

// Started under nohup, the program must outlive its terminal.
TEST (QuitSignalPipe, AHangUpIgnoredAtStartStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction (SIGHUP, &ignore, &before);

    int calls = 0;

    {
        QuitSignalPipe pipe ([&] { ++calls; });
        EXPECT_EQ (currentHandler (SIGHUP), SIG_IGN);
        std::raise (SIGHUP);
        pumpMessages (50);
    }

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (currentHandler (SIGHUP), SIG_IGN);
    sigaction (SIGHUP, &before, nullptr);
}
