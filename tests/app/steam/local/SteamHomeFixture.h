/*
 * Gives each test a fresh temporary directory as HOME, a SteamFolderBuilder rooted there to lay
 * out Steam files, and a capturing log sink registered for the test's duration; TearDown
 * unregisters the sink and then puts the old HOME back.
 */
#pragma once

#include "app/core/AppLog.h"
#include "tests/app/steam/local/KeyValuesTestSupport.h"
#include "tests/support/SteamFolderBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrovin::test {

// Each test gets its own HOME with an (initially absent) Steam folder, and captures
// the log lines it causes.
class SteamHomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the override so TearDown can put the caller's value back.
        m_oldHome = qgetenv("HOME");
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        steam = std::make_unique<SteamFolderBuilder>(m_home.path());
        log = std::make_shared<CapturingLogSink>();
        m_registration = std::make_unique<LogSinkRegistration>(log);
    }

    void TearDown() override
    {
        // The sink is unregistered first, so nothing logged after this point lands in the test's
        // capture.
        m_registration.reset();
        qputenv("HOME", m_oldHome);
    }

    QString home() const { return m_home.path(); }
    QStringList warnings() const { return log->messages(LogLevel::warning); }

    std::unique_ptr<SteamFolderBuilder> steam;
    std::shared_ptr<CapturingLogSink> log;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    std::unique_ptr<LogSinkRegistration> m_registration;
};

} // namespace kestrovin::test
