-- A database made for the education-bureau edition keeps the class code as ClassNO_L.
alter table bs_Class rename column ClassNO to ClassNO_L;
