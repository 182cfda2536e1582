#pragma once

#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The program's bookmark: bytes that name a file or folder so that a later run can reach it again.
//
// Layout (version 1), all integers big-endian:
//   "KSBM"                    magic
//   u16 version               1
//   then five fields in this order, each a u32 byte count followed by that many bytes:
//   path                      the absolute, clean path in UTF-8
//   device                    8 bytes, u64: st_dev of the file when the bookmark was made
//   inode                     8 bytes, u64: st_ino of the file when the bookmark was made
//   directory                 1 byte, 0 or 1
//   security scope            1 byte, 0 or 1: made for security-scoped use
//   nothing after the last field.
struct BookmarkData
{
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isDirectory = false;
    bool securityScope = false;
};

// What a bookmark resolved to.
struct ResolvedBookmark
{
    QString path;
    bool isDirectory = false;
    // The file at the path is no longer the one bookmarked (another device or inode).
    bool stale = false;
    // Resolved with security scope, and the bookmark was made with it.
    bool securityScoped = false;
};

QByteArray EncodeBookmark(const BookmarkData& data);

// Reads the bytes without looking at the disk. Damaged, truncated or foreign bytes give a failure
// that says why; nothing is allocated beyond the size of the input.
Result<BookmarkData> DecodeBookmark(const QByteArray& bytes);

// A bookmark for the existing file or folder at absolutePath. Empty bytes when it cannot be made,
// with error set to a message the user can read.
QByteArray CreateBookmark(const QString& absolutePath, bool securityScope, QString* error);

// Finds what the bookmark names, by its path. A missing file is a failure: the disk is not
// searched for another file with the same device and inode.
Result<ResolvedBookmark> ResolveBookmark(const QByteArray& bytes, bool securityScope);
