object HelloForm: THelloForm
  Left = 100
  Top = 100
  Width = 220
  Height = 60
  Caption = 'Hello, pick box'
  object Answer: TPickChar
    Left = 8
    Top = 8
    Width = 120
    Height = 18
    BoxType = pctOnOff
    Caption = '&Lights'
    TabOrder = 0
    OnClick = AnswerClick
  end
end
