/*
 * Holds the fixed texts for session, database and table errors as constants shared by the files
 * that include them. Each %s takes a name when the error is raised, so a reworded text must keep
 * its placeholder.
 */
#pragma once
// The components' own messages, raised as the class library's database error.
#include <string_view>

namespace vellum::session_messages {

// With the name Main this reads: Session name Main is not valid.
inline constexpr std::string_view kInvalidSessionName = "Session name %s is not valid.";
inline constexpr std::string_view kSessionNameMissing = "Session name is missing.";
inline constexpr std::string_view kDuplicateSessionName = "Session name %s already exists.";
inline constexpr std::string_view kSessionActive = "Cannot perform this operation on an active session.";
inline constexpr std::string_view kAutoSessionActive = "Cannot perform this operation on the active auto-session.";
inline constexpr std::string_view kAutoSessionOnly = "The active auto-session can be the only active session.";
inline constexpr std::string_view kAutoSessionExists = "This auto-session already exists.";

inline constexpr std::string_view kDatabaseNameMissing = "Database name is missing.";
inline constexpr std::string_view kInvalidDatabaseName = "Database name %s is not valid.";
inline constexpr std::string_view kDuplicateDatabaseName = "Database name %s already exists.";
inline constexpr std::string_view kDatabaseOpen = "Cannot perform this operation on an open database.";

inline constexpr std::string_view kNoTableHandle = "Error creating table handle.";
// The quotes belong to the text, so the bare field name is passed: City gives Field 'City' is not
// indexed and cannot be modified.
inline constexpr std::string_view kNotIndexField = "Field '%s' is not indexed and cannot be modified";
inline constexpr std::string_view kIndexFieldMissing = "Cannot access index field '%s'";

}  // namespace vellum::session_messages
