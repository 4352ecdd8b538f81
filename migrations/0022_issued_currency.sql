-- An issued certificate keeps the currency it was issued in with its
-- figures, so a later change of the project's currency relabels no
-- certificate. Those already issued keep the currency they show today.
UPDATE periods SET issued = json_set(issued, '$.currency', (SELECT currency FROM projects WHERE projects.id = periods.project_id))
WHERE issued IS NOT NULL AND json_extract(issued, '$.currency') IS NULL;
