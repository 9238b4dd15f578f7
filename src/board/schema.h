// The board's tables and its board query, one definition for every store. The few words
// the dialects spell differently are written {serial} (a table's own id) and {bytes} (a
// recording's raw bytes), and schemaSql fills them in for the store that asks.
#pragma once

#include <string>
#include <vector>

#include "board/store.h"

namespace board {

enum class Dialect { sqlite, postgresql };

// A run is queued, then verifying under a lease, then verified or rejected. Entries are
// the board's lines a verified run gives (its best score and its best trick, per mode);
// a clip is a verified run's closing GIF, made once by the verifier that verified it.
// The partial unique index keeps one verified run per trace digest, whichever verifier
// finishes first.
// Bests hold each player's best entry on each board: mode, kind, master and day, where day
// '' is the board of all days. They are kept in the transaction that adds the entries, and
// their index is the boards' order, so a board is read from its first line to its last
// without looking at the lines below. Each holds what its line shows of the entry and the
// run too: a run's row holds its recording, and the columns after it are reached only
// through the recording's overflow pages, read again whenever a write has come between.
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
CREATE TABLE IF NOT EXISTS bests (
  mode TEXT NOT NULL,
  kind TEXT NOT NULL,
  master INTEGER NOT NULL,
  day TEXT NOT NULL,
  player_id BIGINT NOT NULL REFERENCES players(id),
  run_id BIGINT NOT NULL REFERENCES runs(id),
  score BIGINT NOT NULL,
  speed INTEGER NOT NULL,
  fastest INTEGER NOT NULL,
  trick TEXT NOT NULL,
  scripted_by_pass INTEGER NOT NULL,
  submitted_at BIGINT NOT NULL,
  digest TEXT NOT NULL,
  program TEXT NOT NULL,
  rules INTEGER NOT NULL,
  PRIMARY KEY (mode, kind, master, day, player_id)
);
CREATE INDEX IF NOT EXISTS bests_by_rank ON bests(mode, kind, master, day, score DESC, run_id);
)sql";

// A board file made before bests were kept has entries and no bests: they are found once,
// as the board query found them then (each player's best by score, then the earliest run).
// Run in the transaction that makes the schema; it does nothing once bests hold anything.
inline constexpr const char* fillBestsSql = R"sql(
INSERT INTO bests(mode, kind, master, day, player_id, run_id, score, speed, fastest, trick,
                  scripted_by_pass, submitted_at, digest, program, rules)
SELECT ranked.mode, ranked.kind, ranked.master, ranked.day, ranked.player_id, ranked.run_id,
       ranked.score, ranked.speed, ranked.fastest, ranked.trick, r.scripted_by_pass,
       r.submitted_at, COALESCE(r.digest, ''), r.program, r.rules
FROM (
  SELECT every.*, ROW_NUMBER() OVER (PARTITION BY mode, kind, master, day, player_id
                                     ORDER BY score DESC, run_id) AS nth
  FROM (SELECT mode, kind, master, day, player_id, run_id, score, speed, fastest, trick
        FROM entries
        UNION ALL
        SELECT mode, kind, master, '', player_id, run_id, score, speed, fastest, trick
        FROM entries) every
) ranked JOIN runs r ON r.id = ranked.run_id
WHERE ranked.nth = 1 AND NOT EXISTS (SELECT 1 FROM bests)
)sql";

// A verified run's entry as a player's best on one board ($4 the day, or '' for all days):
// it takes the place of a lower score, and of an equal one only from a later run (runs
// are verified in any order; the first to come keeps its place).
// Parameters: $1 mode, $2 kind, $3 master, $4 day, $5 player, $6 run, $7 score, $8 speed,
// $9 fastest, $10 trick; the run's $11 scripted_by_pass, $12 submitted_at, $13 digest,
// $14 program, $15 rules.
inline constexpr const char* keepBestSql = R"sql(
INSERT INTO bests(mode, kind, master, day, player_id, run_id, score, speed, fastest, trick,
                  scripted_by_pass, submitted_at, digest, program, rules)
VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)
ON CONFLICT (mode, kind, master, day, player_id) DO UPDATE
SET run_id = excluded.run_id, score = excluded.score, speed = excluded.speed,
    fastest = excluded.fastest, trick = excluded.trick,
    scripted_by_pass = excluded.scripted_by_pass, submitted_at = excluded.submitted_at,
    digest = excluded.digest, program = excluded.program, rules = excluded.rules
WHERE excluded.score > bests.score
   OR (excluded.score = bests.score AND excluded.run_id < bests.run_id)
)sql";

// The board's query: the bests of one board and their players' names, read in the order of
// bests_by_rank and stopped at the limit.
// Parameters: $1 mode, $2 kind, $3 master, $4 day (NULL for all days), $5 limit; written
// $N, which both dialects read, and the day cast so that its NULL has a type.
inline constexpr const char* boardSql = R"sql(
SELECT b.run_id, p.name, b.score, b.speed, b.fastest, b.trick,
       b.scripted_by_pass, b.submitted_at, b.digest, b.program, b.rules
FROM bests b JOIN players p ON p.id = b.player_id
WHERE b.mode = $1 AND b.kind = $2 AND b.master = $3
  AND b.day = COALESCE(CAST($4 AS TEXT), '')
ORDER BY b.score DESC, b.run_id
LIMIT $5
)sql";

// The schema in `dialect`'s words.
std::string schemaSql(Dialect dialect);

// A run's entries in the order of the bests' key (mode, then kind): every transaction that
// keeps bests takes their rows in this one order.
std::vector<Entry> boardOrder(std::vector<Entry> entries);

}  // namespace board
