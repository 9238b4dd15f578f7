// The board's tables and its board query, one definition for every store. The few words
// the dialects spell differently are written {serial} (a table's own id) and {bytes} (a
// recording's raw bytes), and schemaSql fills them in for the store that asks.
#pragma once

#include <string>

namespace board {

enum class Dialect { sqlite, postgresql };

// A run is queued, then verifying under a lease, then verified or rejected. Entries are
// the board's lines a verified run gives (its best score and its best trick, per mode);
// a clip is a verified run's closing GIF, made once by the verifier that verified it.
// The partial unique index keeps one verified run per trace digest, whichever verifier
// finishes first.
inline constexpr const char* schemaTemplate = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id {serial},
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  token_hash TEXT NOT NULL UNIQUE,
  created_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS runs (
  id {serial},
  player_id BIGINT NOT NULL REFERENCES players(id),
  keys {bytes} NOT NULL,
  keys_digest TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL,
  submitted_at BIGINT NOT NULL,
  day TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  lease TEXT,
  lease_until BIGINT,
  finished_at BIGINT,
  reason TEXT NOT NULL DEFAULT '',
  verdict TEXT NOT NULL DEFAULT '',
  digest TEXT,
  program TEXT NOT NULL DEFAULT '',
  rules INTEGER NOT NULL DEFAULT 0,
  master INTEGER NOT NULL DEFAULT 0,
  scripted_by_pass INTEGER NOT NULL DEFAULT 0,
  duplicate_of BIGINT
);
CREATE INDEX IF NOT EXISTS runs_by_state ON runs(state, id);
CREATE UNIQUE INDEX IF NOT EXISTS runs_verified_digest ON runs(digest) WHERE state = 'verified';
CREATE TABLE IF NOT EXISTS entries (
  run_id BIGINT NOT NULL REFERENCES runs(id),
  player_id BIGINT NOT NULL REFERENCES players(id),
  mode TEXT NOT NULL,
  kind TEXT NOT NULL,
  master INTEGER NOT NULL,
  day TEXT NOT NULL,
  score BIGINT NOT NULL,
  speed INTEGER NOT NULL,
  fastest INTEGER NOT NULL,
  trick TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (run_id, mode, kind)
);
CREATE TABLE IF NOT EXISTS clips (
  run_id BIGINT PRIMARY KEY REFERENCES runs(id),
  gif {bytes} NOT NULL
);
CREATE INDEX IF NOT EXISTS entries_by_board ON entries(mode, kind, master, day, score);
)sql";

// The board's query, best entry per player, ranked by score and then by who came first;
// each player's best is found among the entries alone, and only those lines are joined
// with their runs (long rows: the recording and the verdict).
// Parameters: $1 mode, $2 kind, $3 master, $4 day (NULL for all days), $5 limit; written
// $N, which both dialects read, and the day cast so that its NULL has a type.
inline constexpr const char* boardSql = R"sql(
SELECT best.run_id, p.name, best.score, best.speed, best.fastest, best.trick,
       r.scripted_by_pass, r.submitted_at, r.digest, r.program, r.rules
FROM (
  SELECT run_id, player_id, score, speed, fastest, trick,
         ROW_NUMBER() OVER (PARTITION BY player_id ORDER BY score DESC, run_id) AS nth
  FROM entries
  WHERE mode = $1 AND kind = $2 AND master = $3
    AND (CAST($4 AS TEXT) IS NULL OR day = CAST($4 AS TEXT))
) best JOIN runs r ON r.id = best.run_id JOIN players p ON p.id = best.player_id
WHERE best.nth = 1
ORDER BY best.score DESC, best.run_id
LIMIT $5
)sql";

// The schema in `dialect`'s words.
std::string schemaSql(Dialect dialect);

}  // namespace board
