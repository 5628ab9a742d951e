object AskForm: TAskForm
  Caption = 'Ask'
end
