-- A fee schedule's stage amounts are kept as the schedule gives them: a
-- share rounded to four places, times the fee, can miss a stage's amount by
-- cents and the stages' total the fee. NULL where no amount is known: the
-- fee times the share is the stage's amount, as it was for every stage.
ALTER TABLE eng_stages ADD COLUMN amount_c INTEGER;
