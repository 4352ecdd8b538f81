-- Undo and redo pick a user's newest kept or oldest undone batch, the BoQ
-- view asks whether either exists, and every new action discards the user's
-- undone rows. Undone rows are always a user's newest few, so with this index
-- each of those reads only the rows it needs instead of every row the user has
-- ever logged (one replace-all logs one row per changed cell).
CREATE INDEX edit_log_undone ON edit_log (project_id, user_id, undone);
