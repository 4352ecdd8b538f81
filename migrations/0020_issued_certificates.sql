-- An issued certificate keeps its lines, A to K on both sides, with the
-- original contract sum and the rates that capped them: certifying an
-- application (or entering a past certificate) stores them, a certified or
-- paid application reads them back as stored, and reopening clears them.
-- The certificates already issued keep the figures they show today: the
-- step that runs after this text values them once and stores them.
ALTER TABLE periods ADD COLUMN issued TEXT CHECK (issued IS NULL OR json_valid(issued));
