-- A database made for the education-bureau edition keeps a student's class as ClassNO_L.
alter table bs_Student rename column ClassNO to ClassNO_L;
