// A fixture base whose test suite shares one temporary folder: the files that are slow to make
// (sounds and pictures written by ffmpeg) are made there once, in the suite's SetUpTestSuite, and
// the folder goes when the suite ends. Fixture is the fixture itself, so each suite has its own.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

template <class Fixture>
class SuiteAvecDossier : public ::testing::Test {
protected:
    // A fixture that makes its files calls this first.
    static void SetUpTestSuite()
    {
        dossierSuite_ = new QTemporaryDir();
        ASSERT_TRUE(dossierSuite_->isValid());
    }
    static void TearDownTestSuite()
    {
        delete dossierSuite_;
        dossierSuite_ = nullptr;
    }

    // The path of a file of the suite's folder.
    static QString fichierSuite(const char* nom) { return dossierSuite_->filePath(QLatin1String(nom)); }

    static inline QTemporaryDir* dossierSuite_ = nullptr;
};
